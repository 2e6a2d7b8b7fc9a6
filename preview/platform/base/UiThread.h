// The one thread that holds the application object, every window and all of
// Qt's user-interface state. A host that runs a QApplication has it on that
// application's thread; any other host gets a thread of the library's own,
// started by the first call that needs it and stopped when the library goes.
//
// Work for the windows is carried there from any thread. The carried call
// runs with the calling thread's per-thread states (the platform's and the
// print settings record), so it sees that thread's printers, handler and
// settings, while the calling thread waits for it.
#pragma once

#include <functional>

namespace KOLVEPreview {

class PlatformState;

// Makes sure there is a user-interface thread and an application object on
// it. Raises PlatformError 429 when the host's application object is not a
// QApplication.
void EnsureUiThread();

// Whether the calling thread is the user-interface thread (making one first).
bool IsUiThread();

// Whether the application object is the host's: only then does it end while
// the library is loaded (the library's own is never destroyed), so only then
// do hooks for its end mean anything.
bool HostOwnsApplication();

// Runs job on the user-interface thread with the caller's states, and waits
// for it; a failure it raises is raised again here. On that thread itself the
// job runs at once.
void RunOnUiThread(const std::function<void()>& job);

// The calling thread's print settings record (opaque here: it lives a layer
// up), registered by the record itself so that carried calls take it along.
void RegisterThreadRecord(void* record);

// False once the user-interface thread the library started has ended: a
// caller must not wait for it then.
bool UiThreadRunning();

// The states a carried call runs with, or null outside one.
PlatformState* BorrowedPlatformState();
void* BorrowedRecord();

}  // namespace KOLVEPreview
