// File names as the bytes given on the command line. Qt decodes names as
// UTF-8 and cannot spell a name that is not, so such a name is reached
// through a descriptor of its folder (/proc/self/fd/N/...), which Qt opens
// like any path.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace KolveReport {

// Descriptors that keep spelled folders reachable; closed with the object.
class FolderPins {
  public:
    FolderPins() = default;
    FolderPins(const FolderPins&) = delete;
    FolderPins& operator=(const FolderPins&) = delete;
    ~FolderPins();
    void Keep(int fd) { fds_.push_back(fd); }

  private:
    std::vector<int> fds_;
};

// A name for messages, clipped as Clipped does; never a name to open.
QString Shown(const QByteArray& name);
// At most about 200 characters of an outside text, for a message.
QString Clipped(const QString& text);

// Whether Qt's own decoding gives back the same bytes.
bool QtCanSpell(const QByteArray& name);

// The folder part ("." when there is none) and the last part.
QByteArray FolderOf(const QByteArray& name);
QByteArray LastPartOf(const QByteArray& name);

// A spelling of `name` that Qt's file classes open as the same file: the
// name itself when Qt can spell it, else through a descriptor of its folder
// (kept in `pins`). Empty when the folder cannot be opened; a last part Qt
// cannot spell is reached by opening the file itself (created, for appending,
// when `create`).
QString QtSpelling(const QByteArray& name, FolderPins& pins, bool create = false);

// The same file, by device and inode; false when either does not exist.
bool SameFile(const QByteArray& a, const QByteArray& b);

// Whether writing `output` would write over `input` or, for an SQLite
// database, over its -wal, -journal or -shm file, which need not exist yet.
bool WouldOverwrite(const QByteArray& output, const QByteArray& input, bool database);

}  // namespace KolveReport
