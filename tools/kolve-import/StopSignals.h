// SIGTERM and SIGINT taken as a request to stop, through a descriptor to
// wait on, instead of ending the process wherever it stands.
#pragma once

#include <signal.h>

namespace KolveImport {

class StopSignals {
  public:
    // Blocks both signals in the calling thread, so make it before any
    // other thread: they inherit the mask. Raises std::system_error.
    StopSignals();
    // Takes the signals that came, then restores the mask it found.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable once a stop was asked for.
    int Descriptor() const { return fd_; }
    // Whether a stop was asked for, without waiting.
    bool Requested();

  private:
    int fd_ = -1;
    bool requested_ = false;
    sigset_t saved_{};  // the mask as it was
};

}  // namespace KolveImport
