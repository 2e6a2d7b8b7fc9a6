/*
 * Asks the user a question and returns the answer as a msgbox code. MsgBox splits the style into
 * buttons and icon, then takes one of three ways: the calling thread's handler, a line on standard
 * error where windows cannot be seen, or a modal QMessageBox on the user-interface thread. The
 * answer from whichever way was taken is then checked against the buttons asked for. The button
 * table is shared by the dialog and that check, so both work from the same rows.
 */
#include "platform/forms/MessageBox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "platform/base/Application.h"
#include "platform/base/PlatformError.h"
#include "platform/base/PlatformState.h"
#include "platform/base/UiThread.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormsState.h"

namespace KOLVEPreview {

namespace {

constexpr int kErrInvalidProcedureCall = 5;
// The style packs two numbers: 0x24 gives buttons 4 and icon 0x20. Bits outside both masks are
// dropped without an error.
constexpr int kButtonsMask = 0x7, kIconMask = 0x70;

// The host's handler belongs to the thread that set it, and stays its own
// when its calls are carried to the user-interface thread.
struct HandlerSlot {
    MessageBoxHandler handler;
};

[[noreturn]] void InvalidCall(const QString& what) {
    throw PlatformError(kErrInvalidProcedureCall,
                        QStringLiteral("Invalid procedure call or argument (%1)").arg(what));
}

// Pairs the Qt buttons that build the dialog with the answers they can give. Only the first count
// entries of answers count; the rest are zero-filled.
struct ButtonSet {
    QMessageBox::StandardButtons qt;
    int answers[3];
    int count;
    bool Offers(int answer) const {
        // The search stops at count, so the zero filler of a shorter row never makes an answer of
        // 0 look valid.
        return std::find(answers, answers + count, answer) != answers + count;
    }
};

const ButtonSet& ButtonsFor(int buttons) {
    using QMB = QMessageBox;
    // The row's position is the button code, so rows must not be reordered, and buttons must be 0
    // to 5. The index is not checked here; MsgBox rejects larger codes before it looks up a row.
    static const ButtonSet kSets[] = {
        {QMB::Ok, {msgbox::kOk}, 1},
        {QMB::Ok | QMB::Cancel, {msgbox::kOk, msgbox::kCancel}, 2},
        {QMB::Abort | QMB::Retry | QMB::Ignore,
         {msgbox::kAbort, msgbox::kRetry, msgbox::kIgnore},
         3},
        {QMB::Yes | QMB::No | QMB::Cancel, {msgbox::kYes, msgbox::kNo, msgbox::kCancel}, 3},
        {QMB::Yes | QMB::No, {msgbox::kYes, msgbox::kNo}, 2},
        {QMB::Retry | QMB::Cancel, {msgbox::kRetry, msgbox::kCancel}, 2},
    };
    return kSets[buttons];
}

int AnswerFor(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok:
            return msgbox::kOk;
        case QMessageBox::Cancel:
            return msgbox::kCancel;
        case QMessageBox::Abort:
            return msgbox::kAbort;
        case QMessageBox::Retry:
            return msgbox::kRetry;
        case QMessageBox::Ignore:
            return msgbox::kIgnore;
        case QMessageBox::Yes:
            return msgbox::kYes;
        case QMessageBox::No:
            return msgbox::kNo;
        default:
            // A button outside the table's sets counts as Cancel.
            return msgbox::kCancel;
    }
}

QMessageBox::Icon IconFor(int icon) {
    switch (icon) {
        case msgbox::kCritical:
            return QMessageBox::Critical;
        case msgbox::kQuestion:
            return QMessageBox::Question;
        case msgbox::kExclamation:
            return QMessageBox::Warning;
        case msgbox::kInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Runs the dialog's own event loop and returns once it is closed. It creates a widget, so both
// callers wrap it in RunOnUiThread.
int ShowModalBox(const MessageBoxRequest& request, QWidget* owner) {
    QString text = request.text;
    // A CR LF pair becomes one line break; a lone CR stays as it is.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(IconFor(request.icon), request.title, text, ButtonsFor(request.buttons).qt,
                    owner);
    box.setTextFormat(Qt::PlainText);  // descriptions are never markup
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Closed without a button (only offered when there is a way out).
    if (!clicked) {
        // An OK-only box does not list kCancel among its answers, so MsgBox would reject it;
        // closing such a box counts as OK.
        return request.buttons == msgbox::kOkOnly ? msgbox::kOk : msgbox::kCancel;
    }
    return AnswerFor(box.standardButton(clicked));
}

// Platforms that show nothing: a box there would wait for a click that
// cannot come.
bool CanShowWindows() {
    return Screen::WindowsAreSeen();
}

// The answer of a box nobody can see: OK where there is one, else the way
// out of the box.
int UnattendedAnswer(int buttons) {
    // MsgBox checks this answer like any other, so it must be in the button set's row.
    // Abort/Retry/Ignore and Yes/No have no Cancel and need cases of their own; the sets left to
    // the default do have one.
    switch (buttons) {
        case msgbox::kOkOnly:
        case msgbox::kOkCancel:
            return msgbox::kOk;
        case msgbox::kAbortRetryIgnore:
            return msgbox::kAbort;
        case msgbox::kYesNo:
            return msgbox::kNo;
        default:
            return msgbox::kCancel;
    }
}

// One line on standard error: the title, then the text's lines.
int WriteToStandardError(const MessageBoxRequest& request) {
    // With title "T", the text "A\r\n\r\nB" comes out as "T: A - B": trimming removes the CR left
    // by the split, and blank lines are dropped before joining.
    QStringList lines = request.text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = line.trimmed();
    }
    lines.removeAll(QString());
    const QByteArray line =
        (request.title + QLatin1String(": ") + lines.join(QLatin1String(" - "))).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    return UnattendedAnswer(request.buttons);
}

}  // namespace

// Opens no ModalScope and checks neither the request nor the answer. When it serves as the
// handler, MsgBox has already done the first two and checks the answer afterwards.
int ShowMessageBoxWindow(const MessageBoxRequest& request) {
    int answer = 0;
    RunOnUiThread([&] {
        const Form* top = TopForm();
        answer = ShowModalBox(request, top != nullptr ? top->WidgetIfLoaded() : nullptr);
    });
    return answer;
}

int MsgBox(const QString& text, int style, const QString& title) {
    MessageBoxRequest request;
    request.text = text;
    request.buttons = style & kButtonsMask;
    request.icon = style & kIconMask;
    // The name comes only from an application that already exists; EnsureApplication is called
    // further down, and only when there is no handler.
    request.title = title.isEmpty() && QCoreApplication::instance()
                        ? QCoreApplication::applicationName()
                        : title;
    // The mask lets 6 and 7 through, but the button table ends at 5. This test has to come before
    // ButtonsFor is used.
    if (request.buttons > msgbox::kRetryCancel) {
        InvalidCall(QStringLiteral("message box buttons %1").arg(request.buttons));
    }
    if (request.icon > msgbox::kInformation) {
        InvalidCall(QStringLiteral("message box icon %1").arg(request.icon));
    }

    // Works on a copy, so a handler that calls SetMessageBoxHandler while it runs does not replace
    // the function being executed.
    const MessageBoxHandler handler = PlatformState::ForThisThread().Slot<HandlerSlot>().handler;
    int answer = 0;
    if (handler) {
        // Answering the box activates the form under it again.
        ModalScope scope;
        answer = handler(request);
    } else {
        EnsureApplication();
        if (!CanShowWindows()) {
            answer = WriteToStandardError(request);
        } else {
            // The scope is opened on the user-interface thread and outlives the box, since it
            // supplies the box's owner and must still be there when exec returns.
            RunOnUiThread([&] {
                ModalScope scope;
                answer = ShowModalBox(request, scope.Owner());
            });
        }
    }
    // Mainly guards against handlers: one that returns kYes for an OK-only box raises error 5
    // instead of handing the caller an answer it never offered.
    if (!ButtonsFor(request.buttons).Offers(answer)) {
        InvalidCall(QStringLiteral("answer %1 is not a button of the message box").arg(answer));
    }
    return answer;
}

// Affects the calling thread only. The previous handler is returned so that a caller can put it
// back; an empty one brings back the box or the standard error line.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler& slot = PlatformState::ForThisThread().Slot<HandlerSlot>().handler;
    MessageBoxHandler previous = std::move(slot);
    slot = std::move(handler);
    return previous;
}

}  // namespace KOLVEPreview
