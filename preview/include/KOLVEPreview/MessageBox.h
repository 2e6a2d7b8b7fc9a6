// Message boxes. MsgBox goes through a handler of the calling thread: by
// default a modal QMessageBox, or, with no display to show it on, one line on
// standard error and the answer OK at once. Hosts and tests may put their own
// handler (a test records the request and answers at once). Either way, when
// the box is answered the form under it is activated again.
#pragma once

#include <KOLVEPreview/Export.h>

#include <QString>
#include <functional>

namespace KOLVEPreview {

// Style: one button set plus one icon (the familiar values).
namespace msgbox {
inline constexpr int kOkOnly = 0, kOkCancel = 1, kAbortRetryIgnore = 2, kYesNoCancel = 3,
                     kYesNo = 4, kRetryCancel = 5;
inline constexpr int kCritical = 16, kQuestion = 32, kExclamation = 48, kInformation = 64;
// Answers.
inline constexpr int kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7;
}  // namespace msgbox

struct MessageBoxRequest {
    QString text;
    int buttons = msgbox::kOkOnly;  // the button set of the style
    int icon = 0;                   // the icon of the style, 0 for none
    QString title;
};

// Answers a request with one of its buttons.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Shows a message box and returns the answer. An unknown button set or icon,
// or a handler answering with a button the box does not have, raises
// PlatformError 5. An empty title gives the application's name.
KOLVE_PREVIEW_EXPORT int MsgBox(const QString& text, int style = msgbox::kOkOnly,
                                const QString& title = QString());

// Puts a handler for this thread (an empty one restores the modal box) and
// returns the one it replaces.
KOLVE_PREVIEW_EXPORT MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// A handler for the lifetime of the object; the previous one comes back.
class ScopedMessageBoxHandler {
  public:
    explicit ScopedMessageBoxHandler(MessageBoxHandler handler)
        : previous_(SetMessageBoxHandler(std::move(handler))) {}
    ~ScopedMessageBoxHandler() { SetMessageBoxHandler(std::move(previous_)); }
    ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
    ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

  private:
    MessageBoxHandler previous_;
};

}  // namespace KOLVEPreview
