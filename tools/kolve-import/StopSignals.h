// SIGTERM and SIGINT (and SIGHUP when asked) taken as a request to stop,
// through a descriptor to wait on, instead of ending the process wherever
// it stands.
#pragma once

#include <signal.h>

namespace KolveImport {

class StopSignals {
  public:
    // Blocks the signals in the calling thread, so make it before any
    // other thread: they inherit the mask. Raises std::system_error.
    explicit StopSignals(bool hangUp = false);
    // Takes the signals that came, then restores the mask it found.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable once a stop was asked for.
    int Descriptor() const { return fd_; }
    // Whether a stop was asked for, without waiting.
    bool Requested();
    // The last signal taken, 0 while none; how many came.
    int Signal() const { return signal_; }
    int Count() const { return count_; }

  private:
    int fd_ = -1;
    bool requested_ = false;
    int signal_ = 0;
    int count_ = 0;
    sigset_t saved_{};  // the mask as it was
};

}  // namespace KolveImport
