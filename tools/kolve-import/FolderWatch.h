// The changes to the files of one folder, through inotify: a descriptor to
// wait on, and the changes read from it by file name.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace KolveImport {

struct FolderChange {
    enum class Kind {
        Written,     // made, written to, or renamed into the folder
        Gone,        // deleted, or renamed away
        Overflow,    // changes were lost: look at every file again
        FolderGone,  // the folder itself was deleted, moved or unmounted
    };
    Kind kind = Kind::Written;
    std::string name;  // of the file in the folder; empty for the last two
};

class FolderWatch {
  public:
    // Raises std::system_error when the folder cannot be watched.
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Readable when changes are queued.
    int Descriptor() const { return fd_; }
    // The changes queued now, without waiting; changes is emptied first
    // (its room kept, so a long watch allocates nothing per change).
    void Read(std::vector<FolderChange>& changes);

  private:
    int fd_ = -1;
    int watch_ = -1;
    alignas(8) std::array<char, 64 * 1024> buffer_{};
};

}  // namespace KolveImport
