/*
 * Writes a PDF under a temporary name first and delivers it only on Commit. Open follows links,
 * looks at what the target is and picks one of two routes: a temporary file in the target's own
 * folder that is renamed over it, or a scratch file in the temporary folder that WriteThrough
 * copies out. MakeTemporary serves both and keeps the folder open in folder_, which the later
 * calls work relative to. The destructor removes whatever temporary file is still named in
 * temporary_, so a caller that never reaches Commit leaves the target's content alone.
 */
#include "PdfTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "FileNames.h"

namespace KolveReport {

namespace {

QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool IsStandardOutput(const QByteArray& target) {
    return target == "-";
}

// The name a chain of symbolic links ends at (which need not exist yet).
QByteArray FollowLinks(QByteArray path) {
    // The limit on hops ends a loop of links, which would otherwise be followed for ever.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        // One byte more than the link's stated length shows a link that grew in between: for a
        // length of 10 the buffer is 11, a read of 10 is whole, and a read of 11 may be cut short
        // and is given up. Some links state a length of 0, so those get 4096.
        QByteArray link(static_cast<qsizetype>(info.st_size > 0 ? info.st_size : 4096) + 1,
                        Qt::Uninitialized);
        const ssize_t n =
            ::readlink(path.constData(), link.data(), static_cast<size_t>(link.size()));
        if (n <= 0 || n >= link.size()) {
            return path;
        }
        link.truncate(n);
        // A relative link counts from the folder that holds it, not from the working folder.
        path = link.startsWith('/') ? link : FolderOf(path) + '/' + link;
    }
    return path;  // a loop: opening it says so
}

bool WriteAll(int fd, const char* data, qsizetype size) {
    // A pipe or device may take only part of the data at once, so the loop moves on by what was
    // taken and starts again after a signal.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

PdfTarget::~PdfTarget() {
    if (folder_ >= 0) {
        if (!temporary_.isEmpty()) {
            ::unlinkat(folder_, temporary_.constData(), 0);
            // The name is dropped from the list only after the file is gone, so the file is listed
            // for as long as it exists.
            temporaries_.RemoveFile(folder_, temporary_);
        }
        ::close(folder_);
    }
    if (stream_ && !committed_ && !IsStandardOutput(target_)) {
        // A FIFO's reader waits for a writer: open and close it so that it
        // sees the end rather than waiting for ever (no reader, no wait).
        struct stat info {};
        if (::stat(resolved_.constData(), &info) == 0 && S_ISFIFO(info.st_mode)) {
            const int fd = ::open(resolved_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
}

QString PdfTarget::MakeTemporary(const QByteArray& folder, const QByteArray& prefix) {
    folderPath_ = folder;
    // The open descriptor pins the folder: creating, renaming and removing the file reach the same
    // folder even if its path is renamed meanwhile.
    folder_ = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        return SystemError();
    }
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary_ =
            prefix + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".pdf";
        // Listed before it is created, so there is no moment when the file exists unlisted. O_EXCL
        // then refuses a name already in use, and the next attempt draws another.
        temporaries_.AddFile(folder_, temporary_);
        fd = ::openat(folder_, temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      0666);
        if (fd < 0) {
            // RemoveFile may change errno, which both the EEXIST test and SystemError below still
            // need.
            const int error = errno;
            temporaries_.RemoveFile(folder_, temporary_);
            errno = error;
            if (errno != EEXIST) {
                break;
            }
        }
    }
    if (fd < 0) {
        temporary_.clear();
        return SystemError();
    }
    ::close(fd);
    // A folder name Qt cannot spell is reached through this process's open descriptor instead, so
    // writePath_ holds good only while folder_ stays open.
    writePath_ = (QtCanSpell(folder) ? QFile::decodeName(folder)
                                     : QStringLiteral("/proc/self/fd/%1").arg(folder_)) +
                 u'/' + QFile::decodeName(temporary_);
    return {};
}

QString PdfTarget::OpenScratch() {
    if (const QString problem =
            MakeTemporary(QFile::encodeName(QDir::tempPath()), QByteArrayLiteral("kolve-report-"));
        !problem.isEmpty()) {
        return QStringLiteral("cannot make a temporary file in %1: %2")
            .arg(QDir::tempPath(), problem);
    }
    return {};
}

QString PdfTarget::Open(const QByteArray& target) {
    target_ = target;
    auto cannot = [&](const QString& why) {
        return QStringLiteral("cannot write %1: %2")
            .arg(IsStandardOutput(target) ? QStringLiteral("the standard output") : Shown(target),
                 why);
    };
    if (IsStandardOutput(target)) {
        stream_ = true;
        const QString problem = OpenScratch();
        return problem.isEmpty() ? problem : cannot(problem);
    }
    resolved_ = FollowLinks(target);
    lastPart_ = LastPartOf(resolved_);
    if (lastPart_.isEmpty()) {
        return cannot(QStringLiteral("it is a folder"));
    }
    struct stat old {};
    // ENOENT is the one failure that passes: the file is then new, which includes a link whose
    // target does not exist yet.
    const bool exists = ::stat(resolved_.constData(), &old) == 0;
    if (!exists && errno != ENOENT) {
        return cannot(SystemError());
    }
    if (exists && S_ISDIR(old.st_mode)) {
        return cannot(QStringLiteral("it is a folder"));
    }
    if (exists && !S_ISREG(old.st_mode) && !S_ISFIFO(old.st_mode) && !S_ISCHR(old.st_mode)) {
        return cannot(QStringLiteral("it is not a file, a FIFO or a character device"));
    }
    // A file we could not write in place is not ours to replace either.
    if (exists && ::access(resolved_.constData(), W_OK) != 0) {
        return cannot(SystemError());
    }
    if (exists && !S_ISREG(old.st_mode)) {
        stream_ = true;
        const QString problem = OpenScratch();
        return problem.isEmpty() ? problem : cannot(problem);
    }
    // The temporary file must lie in the target's own folder, because a rename works only within
    // one file system.
    if (const QString problem = MakeTemporary(FolderOf(resolved_), ".kolve-report-");
        !problem.isEmpty()) {
        return cannot(problem);
    }
    // The replacement keeps the old file's mode where it can; else the default.
    if (exists && ::fchmodat(folder_, temporary_.constData(), old.st_mode & 07777, 0) != 0) {
        return {};
    }
    return {};
}

QByteArray PdfTarget::TemporaryPath() const {
    return temporary_.isEmpty() ? QByteArray() : folderPath_ + '/' + temporary_;
}

bool PdfTarget::Written() const {
    struct stat info {};
    return folder_ >= 0 && !temporary_.isEmpty() &&
           ::fstatat(folder_, temporary_.constData(), &info, 0) == 0 && info.st_size > 0;
}

QString PdfTarget::WriteThrough() {
    const bool toStdout = IsStandardOutput(target_);
    const QString shown = toStdout ? QStringLiteral("the standard output") : Shown(target_);
    const int in = ::openat(folder_, temporary_.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return QStringLiteral("cannot read the PDF back: %1").arg(SystemError());
    }
    const int out = toStdout ? STDOUT_FILENO : ::open(resolved_.constData(), O_WRONLY | O_CLOEXEC);
    QString problem;
    if (out < 0) {
        problem = QStringLiteral("cannot write %1: %2").arg(shown, SystemError());
    } else {
        QByteArray chunk(256 * 1024, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(in, chunk.data(), static_cast<size_t>(chunk.size()));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                problem = QStringLiteral("cannot read the PDF back: %1").arg(SystemError());
                break;
            }
            if (n == 0) {
                break;
            }
            if (!WriteAll(out, chunk.constData(), n)) {
                problem = QStringLiteral("cannot write %1: %2").arg(shown, SystemError());
                break;
            }
        }
        // Closing can report a write that failed late, so its result counts too, unless an earlier
        // problem is already noted. The standard output stays open, as it is not this object's to
        // close.
        if (!toStdout && ::close(out) != 0 && problem.isEmpty()) {
            problem = QStringLiteral("cannot write %1: %2").arg(shown, SystemError());
        }
    }
    ::close(in);
    // Set only after a full copy. Until then the destructor still signals the end to a FIFO's
    // reader; the scratch file is left for it to remove either way.
    committed_ = problem.isEmpty();
    return problem;
}

QString PdfTarget::Commit() {
    if (stream_) {
        return WriteThrough();
    }
    if (::renameat(folder_, temporary_.constData(), folder_, lastPart_.constData()) != 0) {
        return QStringLiteral("cannot put the PDF in place as %1: %2")
            .arg(Shown(target_), SystemError());
    }
    temporaries_.RemoveFile(folder_, temporary_);
    // With the name cleared, the destructor no longer tries to unlink a file that has moved to its
    // final name.
    temporary_.clear();
    committed_ = true;
    return {};
}

}  // namespace KolveReport
