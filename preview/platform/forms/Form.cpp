/*
 * Runs the life of a form around a Qt widget that exists only while the form is loaded. Qt's
 * events reach the form through its client widget or the key filter, and handlers for them run
 * guarded, so that a failure ends in a report instead of passing through Qt. The thread's shared
 * state lists the loaded forms, the shown forms in order of showing, and the unloaded widgets
 * still waiting for deletion. Handlers can hide, unload or reload the form they run in, which is
 * why the code often looks at the widget again after calling one.
 */
#include "platform/forms/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "platform/base/Application.h"
#include "platform/base/PlatformState.h"
#include "platform/forms/FormsState.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/WindowUpdateLock.h"

namespace KOLVEPreview {

namespace {

constexpr int kErrFormAlreadyShown = 400;
constexpr int kErrInvalidProcedureCall = 5;

// Qt's key to the platform's virtual-key number; 0 for keys without one.
int VirtualKey(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return key;  // Qt uses the same codes here
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // Both ranges run without gaps, so the offset carries over: F5 is 112 + 4 = 116.
        return keys::kF1 + (key - Qt::Key_F1);
    }
    switch (key) {
        case Qt::Key_Backspace:
            return keys::kBack;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as a key of its own; it becomes plain Tab here, and the Shift shows
        // only in the shift state.
        case Qt::Key_Backtab:
            return keys::kTab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return keys::kReturn;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return 18;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_CapsLock:
            return 20;
        case Qt::Key_Escape:
            return keys::kEscape;
        case Qt::Key_Space:
            return keys::kSpace;
        case Qt::Key_PageUp:
            return keys::kPageUp;
        case Qt::Key_PageDown:
            return keys::kPageDown;
        case Qt::Key_End:
            return keys::kEnd;
        case Qt::Key_Home:
            return keys::kHome;
        case Qt::Key_Left:
            return keys::kLeft;
        case Qt::Key_Up:
            return keys::kUp;
        case Qt::Key_Right:
            return keys::kRight;
        case Qt::Key_Down:
            return keys::kDown;
        case Qt::Key_Insert:
            return keys::kInsert;
        case Qt::Key_Delete:
            return keys::kDelete;
        default:
            return 0;
    }
}

int ShiftState(Qt::KeyboardModifiers modifiers) {
    int shift = 0;
    if (modifiers & Qt::ShiftModifier) {
        shift |= keys::kShiftMask;
    }
    if (modifiers & Qt::ControlModifier) {
        shift |= keys::kCtrlMask;
    }
    if (modifiers & Qt::AltModifier) {
        shift |= keys::kAltMask;
    }
    return shift;
}

// Mouse pointer values to cursors; false for a value that is not offered.
bool CursorFor(int pointer, Qt::CursorShape& shape) {
    switch (pointer) {
        case 1:
            shape = Qt::ArrowCursor;
            return true;
        case 2:
            shape = Qt::CrossCursor;
            return true;
        case 3:
            shape = Qt::IBeamCursor;
            return true;
        case 5:
        case 15:
            shape = Qt::SizeAllCursor;
            return true;
        case 6:
            shape = Qt::SizeBDiagCursor;
            return true;
        case 7:
            shape = Qt::SizeVerCursor;
            return true;
        case 8:
            shape = Qt::SizeFDiagCursor;
            return true;
        case 9:
            shape = Qt::SizeHorCursor;
            return true;
        case 10:
            shape = Qt::UpArrowCursor;
            return true;
        case kPointerHourglass:
            shape = Qt::WaitCursor;
            return true;
        case 12:
            shape = Qt::ForbiddenCursor;
            return true;
        case 13:
            shape = Qt::BusyCursor;
            return true;
        case 14:
            shape = Qt::WhatsThisCursor;
            return true;
        default:
            return false;
    }
}

Qt::WindowFlags FlagsFor(const FormDesign& design) {
    // CustomizeWindowHint switches off the default decorations, so a window gets just the buttons
    // named here. A fixed dialog returns before the design's minButton and maxButton are looked
    // at.
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (design.border == FormBorder::FixedDialog) {
        return flags | Qt::Dialog;
    }
    flags |= Qt::Window;
    if (design.minButton) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if (design.maxButton) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

void RemoveShown(Form* form) {
    // Destructors call this too, possibly when the thread's state has already gone; there is then
    // no list left to clean.
    FormsThreadState* state = FormsStateIfAlive();
    if (!state) {
        return;
    }
    auto& shown = state->shown;
    shown.erase(std::remove(shown.begin(), shown.end(), form), shown.end());
}

void RemoveLoaded(Form* form) {
    if (FormsThreadState* state = FormsStateIfAlive()) {
        auto& loaded = state->loaded;
        loaded.erase(std::remove(loaded.begin(), loaded.end(), form), loaded.end());
    }
}

// Deletes the widgets unloaded inside modal loops of this depth or deeper,
// which have all returned.
void DeleteDiscarded(int depth) {
    // The doomed widgets are collected and their entries erased before the first delete, so that
    // nothing run by a deletion meets a half-edited list. They are held as QPointers because
    // deleting one widget may take another with it. With depth 2, entries of depth 2 and more go,
    // while those of depth 1 wait for the outer loop; entries whose widget Qt has deleted
    // meanwhile are dropped at any depth.
    auto& discarded = FormsState().discarded;
    std::vector<QPointer<QWidget>> doomed;
    for (auto& old : discarded) {
        if (old.depth >= depth) {
            doomed.push_back(old.widget);
        }
    }
    discarded.erase(std::remove_if(discarded.begin(), discarded.end(),
                                   [depth](const auto& old) {
                                       return old.depth >= depth || old.widget.isNull();
                                   }),
                    discarded.end());
    for (const QPointer<QWidget>& widget : doomed) {
        delete widget.data();
    }
}

void ActivateTopForm() {
    if (Form* top = TopForm()) {
        top->Activate();
    }
}

}  // namespace

// The form's client widget. Detached at unload: later events go nowhere.
class Form::Client : public QWidget {
  public:
    Client(Form& form, Qt::WindowFlags flags) : QWidget(nullptr, flags), form_(&form) {}
    Form* Owner() const { return form_; }
    void Detach() { form_ = nullptr; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (form_) {
            form_->RaiseResize();
            form_->KeepOwnSize();
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        // With key preview the filter has raised it already.
        if (form_ && !form_->KeyPreview() &&
            form_->RaiseKeyDown(event->key(), event->modifiers())) {
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        // The form decides (QueryUnload); the widget never closes itself.
        event->ignore();
        // Unload detaches this widget and so clears form_ while the call is still running; the
        // local copy keeps the pointer for the guard around it.
        if (Form* form = form_) {
            form->Guarded([form] { form->Unload(kUnloadFromControlMenu); });
        }
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // Spontaneous events come from the window system, for example when a minimised window is
        // restored, and do not change the order. A show made by the program moves the form to the
        // end of the list, which makes it the top form, and removing it first keeps it from being
        // listed twice.
        if (form_ && !event->spontaneous()) {
            RemoveShown(form_);
            FormsState().shown.push_back(form_);
        }
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (form_ && !event->spontaneous()) {
            RemoveShown(form_);
            // Hiding a modal form is what ends its ShowModal. At unload the widget is detached
            // before it is hidden, so this branch does not run and DiscardWidget quits the loop
            // itself.
            if (form_->modalLoop_) {
                form_->modalLoop_->quit();
            }
        }
    }

  private:
    Form* form_;
};

// Key preview: sees key presses meant for the form's controls first.
class KeyPreviewFilter : public QObject {
  public:
    explicit KeyPreviewFilter(Form::Client& client) : QObject(&client), client_(&client) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease) {
            lastPress_ = nullptr;
        }
        // The filter sits on the application object and so sees the events of all its objects. Qt
        // hands a key press to the native window's object before the widget, and only the widget's
        // turn counts.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
            return false;
        }
        Form* form = client_->Owner();
        auto* target = static_cast<QWidget*>(watched);
        // isAncestorOf is true only within one window, so keys typed into a menu or another window
        // opened over the form are not previewed.
        if (!form || !form->KeyPreview() || (target != client_ && !client_->isAncestorOf(target))) {
            return false;
        }
        // A key a control ignores travels on to its parents; raise it once.
        if (event == lastPress_ && lastTarget_ && lastTarget_ != target &&
            target->isAncestorOf(lastTarget_)) {
            return false;
        }
        lastPress_ = event;
        lastTarget_ = target;
        auto* key = static_cast<QKeyEvent*>(event);
        return form->RaiseKeyDown(key->key(), key->modifiers());
    }

  private:
    Form::Client* client_;
    const QEvent* lastPress_ = nullptr;
    QPointer<QWidget> lastTarget_;
};

Form::Form(FormDesign design) : design_(std::move(design)) {}

Form::~Form() {
    RemoveShown(this);
    RemoveLoaded(this);
    if (modalLoop_) {
        modalLoop_->quit();
    }
    // Widgets cannot outlive the application object.
    if (widget_) {
        // Detached first, because the derived part of the form is already destroyed here and
        // events sent during the widget's deletion must not call its handlers.
        static_cast<Client*>(widget_.data())->Detach();
        if (QCoreApplication::instance()) {
            delete widget_.data();
        }
    }
}

void Form::ReleaseWidget() noexcept {
    RemoveShown(this);
    RemoveLoaded(this);
    if (!widget_) {
        return;
    }
    static_cast<Client*>(widget_.data())->Detach();
    // Deleted on the spot, unlike in DiscardWidget: a deferred deletion would need an event loop
    // that still runs.
    delete widget_.data();
    widget_ = nullptr;
}

void Form::Load() {
    if (widget_) {
        return;
    }
    EnsureApplication();
    PlatformState::OfRunningThread().EnsureReleaseHook();
    auto client = std::make_unique<Client>(*this, FlagsFor(design_));
    // Set before any control exists, since SetClientSize, CreateControls and OnLoad may all call
    // Widget(), which would otherwise start a second load.
    widget_ = client.get();
    mousePointer_ = kPointerDefault;
    {
        // A failed load leaves the form unloaded.
        auto unloaded = qScopeGuard([&] {
            // OnLoad may have unloaded the form, or even loaded it anew, before it failed; a
            // widget other than this one must then stay. The guard runs before the unique_ptr
            // deletes the client, so the form is already detached when that happens.
            if (widget_ == client.get()) {
                widget_ = nullptr;
            }
            client->Detach();
            RemoveShown(this);
        });
        client->setWindowTitle(design_.caption);
        SetClientSize(design_.clientWidth, design_.clientHeight);
        if (design_.keyPreview) {
            qApp->installEventFilter(new KeyPreviewFilter(*client));
        }
        CreateControls(*client);
        OnLoad();
        unloaded.dismiss();
    }
    // Only a form that still has this widget is registered. When OnLoad has unloaded it there is
    // nothing to list, and a load nested in OnLoad has made its own entry.
    if (widget_ == client.get()) {
        FormsState().loaded.push_back(this);
    }
    // Kept from now on by widget_, or (when OnLoad unloaded the form) by
    // the discarded list.
    client.release();
}

bool Form::Unload(int mode) {
    if (!widget_) {
        return true;
    }
    QPointer<QWidget> before = widget_;
    bool cancel = false;
    // A handler that throws is reported and does not cancel by that alone: unless it had set
    // cancel first, the unload goes on. A cancel here also skips OnUnload.
    Guarded([&] { OnQueryUnload(cancel, mode); });
    if (cancel || widget_ != before) {
        return !widget_;
    }
    Guarded([&] { OnUnload(cancel); });
    if (cancel || widget_ != before) {
        return !widget_;
    }
    DiscardWidget();
    return true;
}

void Form::DiscardWidget() {
    auto* client = static_cast<Client*>(widget_.data());
    // Cleared before the widget is hidden, so the form already counts as unloaded and its next use
    // builds a new widget while the old one waits for deletion.
    widget_ = nullptr;
    client->Detach();
    RemoveShown(this);
    RemoveLoaded(this);
    if (modalLoop_) {
        modalLoop_->quit();
    }
    FormsThreadState& state = FormsState();
    if (state.frozen && (state.frozen == client || client->isAncestorOf(state.frozen))) {
        LockWindowUpdate(nullptr);
    }
    client->hide();
    // A handler of the widget may be running further up this very call
    // chain: it goes when the modal loop it runs in has returned, or when
    // Qt's own loop deletes it.
    client->deleteLater();
    // The depth tells which loop must end first. A form unloaded inside a single ShowModal is
    // noted with depth 1 and deleted when that ShowModal finishes, unless Qt's deferred deletion
    // gets there earlier.
    state.discarded.push_back({client, state.modalDepth});
}

void Form::ShowModal() {
    Load();
    if (!widget_) {
        return;  // its load unloaded it
    }
    // A form that is visible without being modal is refused as well; it has to be hidden before it
    // can be shown modally.
    if (modalLoop_ || widget_->isVisible()) {
        throw PlatformError(kErrFormAlreadyShown,
                            QStringLiteral("Form already displayed; can't show modally"));
    }
    QEventLoop loop;
    modalLoop_ = &loop;
    const int depth = ++FormsState().modalDepth;
    widget_->setWindowModality(Qt::ApplicationModal);
    widget_->show();
    Activate();
    // OnActivate may already have hidden or unloaded the form. A quit sent before exec has no
    // effect, so entering the loop then would leave nothing to end it.
    if (widget_ && widget_->isVisible()) {
        loop.exec(QEventLoop::DialogExec);
    }
    modalLoop_ = nullptr;
    --FormsState().modalDepth;
    // A form that was only hidden stays loaded, and without this reset a later Show would make it
    // modal again. Qt applies a change of modality when the window is next shown, so it is made
    // while hidden.
    if (widget_ && !widget_->isVisible()) {
        widget_->setWindowModality(Qt::NonModal);
    }
    // Uses the depth of the loop that has just ended. Widgets noted at a lower depth stay, since
    // their handlers may still be running further up the call chain.
    DeleteDiscarded(depth);
    ActivateTopForm();
}

void Form::Show() {
    Load();
    if (!widget_) {
        return;
    }
    // Asked before show(), which itself puts the form on top. Showing the form that is already the
    // visible top one therefore raises no Activate.
    const bool wasTop = TopForm() == this;
    widget_->show();
    widget_->raise();
    if (!wasTop) {
        Activate();
    }
}

void Form::Hide() {
    if (widget_) {
        widget_->hide();
    }
}

bool Form::IsVisible() const {
    return widget_ && widget_->isVisible();
}

QWidget& Form::Widget() {
    Load();
    // Load returns normally even when OnLoad unloads the form, so the pointer has to be tested
    // before a reference is made of it.
    if (!widget_) {
        throw PlatformError(kErrObjectNotSet,
                            QStringLiteral("The form unloaded itself while loading"));
    }
    return *widget_;
}

void Form::Activate() {
    if (widget_) {
        Guarded([this] { OnActivate(); });
    }
}

QString Form::Caption() {
    return Widget().windowTitle();
}
void Form::SetCaption(const QString& caption) {
    Widget().setWindowTitle(caption);
}
double Form::Left() {
    return twips::Left(Widget());
}
double Form::Top() {
    return twips::Top(Widget());
}
double Form::Width() {
    return twips::Width(Widget());
}
double Form::Height() {
    return twips::Height(Widget());
}
void Form::SetLeft(double left) {
    twips::SetLeft(Widget(), left);
}
void Form::SetTop(double top) {
    twips::SetTop(Widget(), top);
}
void Form::SetWidth(double width) {
    twips::SetWidth(Widget(), width);
    // Recorded as the size the form chose itself; otherwise KeepOwnSize would take the new width
    // for a drag and undo it.
    ownSize_ = Widget().size();
}
void Form::SetHeight(double height) {
    twips::SetHeight(Widget(), height);
    ownSize_ = Widget().size();
}
double Form::ScaleWidth() {
    return PixelsToTwips(Widget().width());
}
double Form::ScaleHeight() {
    return PixelsToTwips(Widget().height());
}

void Form::SetClientSize(double width, double height) {
    // Written as a negated test so that NaN is refused along with negative sizes, since every
    // comparison with NaN is false. Zero is accepted.
    if (!(width >= 0 && height >= 0)) {
        throw PlatformError(
            kErrInvalidPropertyValue,
            QStringLiteral("Invalid property value (size %1 x %2)").arg(width).arg(height));
    }
    QWidget& widget = Widget();
    const QSize size(TwipsToPixels(width), TwipsToPixels(height));
    // A fixed dialog gets equal least and largest sizes from Qt. A fixed-single window is only
    // resized, which leaves it free to be maximised, and relies on KeepOwnSize to undo drags.
    if (design_.border == FormBorder::FixedDialog) {
        widget.setFixedSize(size);
    } else {
        widget.resize(size);
    }
    ownSize_ = widget.size();
}

void Form::KeepOwnSize() {
    if (design_.border != FormBorder::FixedSingle || !widget_) {
        return;
    }
    // Size hints cannot say "fixed, but it may be maximised": most window
    // managers drop the maximise button of a window whose least and largest
    // sizes are one. So any other resize while the window is in its normal
    // state is undone, once the window system has said all it had to (a
    // maximise may come as a resize before its change of state).
    QTimer::singleShot(0, widget_, [this] {
        // Checked again when the timer fires, as the form may have been unloaded or resized by
        // then. A window of 400 x 300 dragged to 500 x 300 is set back; the resize this causes
        // comes here once more, finds the sizes equal and stops.
        if (!widget_ || ownSize_.isEmpty() || widget_->size() == ownSize_) {
            return;
        }
        const Qt::WindowStates free =
            Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;
        if (widget_->windowState() & free) {
            return;
        }
        widget_->resize(ownSize_);
    });
}

void Form::CenterOnScreen() {
    QWidget& widget = Widget();
    QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->geometry();
    // The screen's own origin is added so that a second monitor works: for a screen starting at
    // 28800 twips and 28800 wide, a window 4800 wide gets Left 28800 + 12000 = 40800. The whole
    // screen counts, including the space a taskbar takes.
    SetLeft(PixelsToTwips(area.x()) + (PixelsToTwips(area.width()) - Width()) / 2);
    SetTop(PixelsToTwips(area.y()) + (PixelsToTwips(area.height()) - Height()) / 2);
}

int Form::WindowState() {
    const Qt::WindowStates state = Widget().windowState();
    // Qt can set both flags for a window minimised from its maximised state, so minimised is
    // tested first and such a window reports 1.
    if (state & Qt::WindowMinimized) {
        return 1;
    }
    if (state & Qt::WindowMaximized) {
        return 2;
    }
    return 0;
}

void Form::SetWindowState(int state) {
    // The position in this table is the state number that WindowState() returns, so the order must
    // stay as it is.
    static constexpr Qt::WindowState kStates[] = {Qt::WindowNoState, Qt::WindowMinimized,
                                                  Qt::WindowMaximized};
    if (state < 0 || state > 2) {
        throw PlatformError(kErrInvalidPropertyValue,
                            QStringLiteral("Invalid property value (WindowState %1)").arg(state));
    }
    Widget().setWindowState(kStates[state]);
}

void Form::SetMousePointer(int pointer) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Tested before Widget() is called, so a bad value neither loads the form nor changes the
    // pointer.
    if (pointer != kPointerDefault && !CursorFor(pointer, shape)) {
        throw PlatformError(
            kErrInvalidPropertyValue,
            QStringLiteral("Invalid property value (MousePointer %1)").arg(pointer));
    }
    QWidget& widget = Widget();
    if (pointer == kPointerDefault) {
        widget.unsetCursor();
    } else {
        widget.setCursor(shape);
    }
    mousePointer_ = pointer;
}

void Form::SetKeyPreview(bool on) {
    if (on && !design_.keyPreview && widget_) {
        qApp->installEventFilter(new KeyPreviewFilter(*static_cast<Client*>(widget_.data())));
    }
    design_.keyPreview = on;
}

void Form::PopupMenu(QMenu& menu) {
    PopupMenu(menu, QCursor::pos());
}

void Form::PopupMenu(QMenu& menu, QPoint globalPosition) {
    menu.popup(globalPosition);
}

void Form::RaiseResize() {
    Guarded([this] { OnResize(); });
}

bool Form::RaiseKeyDown(int qtKey, Qt::KeyboardModifiers modifiers) {
    int keyCode = VirtualKey(qtKey);
    if (keyCode == 0) {
        // A key without a number raises no OnKeyDown and goes on to the control as usual.
        return false;
    }
    QPointer<QWidget> before = widget_;
    // The handler gets keyCode by reference. Shift+F5 arrives as 116 with shift 1, and if the
    // handler sets keyCode to 0, the result is true and the control does not get the key.
    Guarded([&] { OnKeyDown(keyCode, ShiftState(modifiers)); });
    // A key that hid or unloaded the form is not for its controls any more.
    return keyCode == 0 || !before || widget_ != before || !widget_->isVisible();
}

void Form::ReportUnhandled(const std::exception_ptr& failure) noexcept {
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const PlatformError& error) {
            OnUnhandledError(error.Number(), error.Description());
        } catch (const std::exception& error) {
            OnUnhandledError(kErrInvalidProcedureCall, QString::fromLocal8Bit(error.what()));
        } catch (...) {
            OnUnhandledError(kErrInvalidProcedureCall, QStringLiteral("Unknown failure"));
        }
    } catch (...) {
        // Nothing may leave an event handler; the report itself failed.
        qWarning("KOLVEPreview: a failure in a window's event handler could not be reported");
    }
}

void Form::OnUnhandledError(int number, const QString& description) {
    MsgBox(QStringLiteral("Run-time error '%1':\r\n\r\n%2").arg(number).arg(description),
           msgbox::kOkOnly | msgbox::kCritical);
}

ModalScope::ModalScope() {
    if (Form* top = TopForm()) {
        // With no visible form the owner stays null, and the dialog then opens without a parent.
        owner_ = top->WidgetIfLoaded();
    }
}

ModalScope::~ModalScope() {
    // Activates whichever form is on top now, which need not be the owner noted at the start.
    // Activate is guarded, so a failing handler throws nothing out of this destructor.
    ActivateTopForm();
}

Form* TopForm() {
    const auto& shown = FormsState().shown;
    // The form shown last stands at the end, so the search runs backwards: after showing A, then
    // B, then A again, the list is B, A and the result is A. Entries that are not visible are
    // passed over.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if ((*it)->IsVisible()) {
            return *it;
        }
    }
    return nullptr;
}

}  // namespace KOLVEPreview
