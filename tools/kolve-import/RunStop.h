// A stop of a run of kolve-import on SIGINT, SIGTERM or SIGHUP: the first
// asks the imports to end at their next piece, a second ends the process at
// once, by that signal.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "StopSignals.h"

namespace KolveImport {

class RunStop {
  public:
    // Make it before any other thread (see StopSignals). onStop is called
    // once, on the watching thread, at the first signal.
    explicit RunStop(std::function<void()> onStop);
    ~RunStop();
    RunStop(const RunStop&) = delete;
    RunStop& operator=(const RunStop&) = delete;

    // The signal that asked for the stop, 0 while none did.
    int Signal() const { return signal_.load(); }
    bool Asked() const { return Signal() != 0; }

  private:
    void Watch();

    StopSignals signals_{true};
    std::function<void()> onStop_;
    std::atomic<int> signal_{0};
    int wake_[2] = {-1, -1};  // written to end the watch
    std::thread watcher_;
};

}  // namespace KolveImport
