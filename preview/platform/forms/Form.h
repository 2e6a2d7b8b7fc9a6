// The base of every window of the print side: the lifecycle the print
// settings record expects, with the window events mapped onto Qt's.
//
// A Form object lives as long as its owner keeps it; its widget exists only
// while the form is loaded. Not loaded -> Load (the widget and its controls
// are built, then OnLoad) -> shown modally, shown, or hidden -> Unload (the
// widget is destroyed, so the next use loads afresh). Any use of the widget
// loads the form first.
//
// Activation is raised by this layer, not by the window system: when a form
// is shown, and again when a modal window over it closes (a modal form, a
// message box, or a dialog that runs inside a ModalScope).
//
// Event handlers run inside Qt's event delivery, so a failure in one must not
// escape: the form catches what a handler lets through and reports it with
// OnUnhandledError. Only OnLoad's failures reach the code that loaded the
// form (the half-built widget is discarded).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/PlatformError.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Twips.h"

class QEventLoop;
class QMenu;

namespace KOLVEPreview {

enum class FormBorder {
    FixedDialog,  // not sizable; no minimise or maximise button
    FixedSingle,  // not sizable by dragging; buttons as the design says
    Sizable,
};

struct FormDesign {
    QString caption;
    double clientWidth = 4800;  // twips
    double clientHeight = 3600;
    FormBorder border = FormBorder::FixedDialog;
    bool minButton = false;
    bool maxButton = false;
    bool keyPreview = false;  // the form sees key presses before its controls
};

// Why a form is being unloaded (the familiar codes).
enum UnloadMode : int {
    kUnloadFromControlMenu = 0,  // the user closed the window
    kUnloadFromCode = 1,
};

// Key codes of OnKeyDown: the platform's virtual-key numbers.
namespace keys {
inline constexpr int kBack = 8, kTab = 9, kReturn = 13, kEscape = 27, kSpace = 32;
inline constexpr int kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
inline constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
inline constexpr int kInsert = 45, kDelete = 46, kF1 = 112;
// Shift state bits.
inline constexpr int kShiftMask = 1, kCtrlMask = 2, kAltMask = 4;
}  // namespace keys

// Indexed controls of one kind (a control array). A missing index raises
// PlatformError 340.
template <class T>
class ControlArray {
  public:
    void Add(T& control) { items_.emplace_back(&control); }
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    T& operator[](int index) const {
        if (index < 0 || index >= Count() || !items_[static_cast<size_t>(index)]) {
            throw PlatformError(
                340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
        }
        return *items_[static_cast<size_t>(index)];
    }

  private:
    std::vector<QPointer<T>> items_;
};

class Form {
  public:
    explicit Form(FormDesign design);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Lifecycle.
    bool IsLoaded() const { return widget_ != nullptr; }
    void Load();  // nothing when loaded; OnLoad's failure propagates
    // Raises OnQueryUnload and OnUnload (either may cancel); then hides and
    // destroys the widget. True when the form is unloaded afterwards.
    bool Unload(int mode = kUnloadFromCode);
    // Loads when needed, shows the form modally and raises Activate; returns
    // when the form is hidden or unloaded. Showing a form that is already
    // shown modally raises PlatformError 400.
    void ShowModal();
    void Show();  // modeless; raises Activate
    void Hide();
    bool IsVisible() const;
    bool IsShownModally() const { return modalLoop_ != nullptr; }

    // The form's widget (the client area), loading the form when needed.
    QWidget& Widget();
    QWidget* WidgetIfLoaded() const { return widget_; }

    // Raises the Activate event now.
    void Activate();
    // Drops the widget without any event, because Qt is going away.
    void ReleaseWidget() noexcept;

    // Properties: lengths in twips; each loads the form when needed.
    QString Caption();
    void SetCaption(const QString& caption);
    double Left();
    double Top();
    double Width();  // outer size (on the offscreen platform the client's)
    double Height();
    void SetLeft(double left);
    void SetTop(double top);
    void SetWidth(double width);
    void SetHeight(double height);
    double ScaleLeft() const { return 0; }
    double ScaleTop() const { return 0; }
    double ScaleWidth();  // the client area
    double ScaleHeight();
    void SetClientSize(double width, double height);
    // Left = (screen width - Width) / 2, Top the same with the heights.
    void CenterOnScreen();
    int WindowState();  // 0 normal, 1 minimised, 2 maximised
    void SetWindowState(int state);
    int MousePointer() const { return mousePointer_; }
    void SetMousePointer(int pointer);  // a MousePointerCode; others raise 380
    bool KeyPreview() const { return design_.keyPreview; }
    void SetKeyPreview(bool on);

    // Shows a pop-up menu at the mouse position (or at a global position)
    // and returns at once; the chosen item's triggered signal follows.
    void PopupMenu(QMenu& menu);
    void PopupMenu(QMenu& menu, QPoint globalPosition);

    // Runs a handler, catching what it lets through (see OnUnhandledError).
    template <class Fn>
    void Guarded(Fn&& fn) noexcept;

    // Connects a signal of a control to a handler guarded as above; the
    // connection ends with the widget.
    template <class Sender, class Signal, class Fn>
    QMetaObject::Connection On(Sender& sender, Signal signal, Fn fn);
    // The same for each control of an array; the handler gets the index.
    template <class T, class Signal, class Fn>
    void OnEach(const ControlArray<T>& controls, Signal signal, Fn fn);

  protected:
    // Builds the controls into a fresh client widget, at every load, before
    // OnLoad. Control pointers kept from here are valid until the unload.
    virtual void CreateControls(QWidget& client) = 0;
    virtual void OnLoad() {}
    virtual void OnActivate() {}
    virtual void OnResize() {}
    // Setting keyCode to 0 keeps the key from the control it was meant for.
    virtual void OnKeyDown(int& keyCode, int shift) {
        (void)keyCode;
        (void)shift;
    }
    virtual void OnQueryUnload(bool& cancel, int mode) {
        (void)cancel;
        (void)mode;
    }
    virtual void OnUnload(bool& cancel) { (void)cancel; }
    // A failure that a handler let through. By default a critical message
    // box with the number and description; the form goes on.
    virtual void OnUnhandledError(int number, const QString& description);

  private:
    class Client;
    friend class Client;
    friend class KeyPreviewFilter;
    void ReportUnhandled(const std::exception_ptr& failure) noexcept;
    void RaiseResize();
    // A fixed-single window keeps the size it gave itself while it is
    // neither maximised nor minimised: resizing by dragging is undone.
    void KeepOwnSize();
    bool RaiseKeyDown(int qtKey, Qt::KeyboardModifiers modifiers);
    void DiscardWidget();

    FormDesign design_;
    QPointer<QWidget> widget_;
    QEventLoop* modalLoop_ = nullptr;
    int mousePointer_ = kPointerDefault;
    QSize ownSize_;  // pixels, as the form last sized itself
};

// Marks a modal window that is not a Form (a message box, a print dialog)
// while it is open: Owner() is the widget to parent it to, and closing the
// scope activates the form under it again.
class ModalScope {
  public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
    QWidget* Owner() const { return owner_; }

  private:
    QPointer<QWidget> owner_;
};

// The topmost visible form of this thread, or null.
Form* TopForm();

template <class Fn>
void Form::Guarded(Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        ReportUnhandled(std::current_exception());
    }
}

template <class Sender, class Signal, class Fn>
QMetaObject::Connection Form::On(Sender& sender, Signal signal, Fn fn) {
    return QObject::connect(&sender, signal, &Widget(), [this, fn = std::move(fn)](auto&&... args) {
        Guarded([&] {
            if constexpr (std::is_invocable_v<Fn&, decltype(args)...>) {
                fn(std::forward<decltype(args)>(args)...);
            } else {
                fn();
            }
        });
    });
}

template <class T, class Signal, class Fn>
void Form::OnEach(const ControlArray<T>& controls, Signal signal, Fn fn) {
    for (int i = 0; i < controls.Count(); ++i) {
        QObject::connect(&controls[i], signal, &Widget(),
                         [this, fn, i] { Guarded([&] { fn(i); }); });
    }
}

}  // namespace KOLVEPreview
