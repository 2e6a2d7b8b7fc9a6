/*
 * Keeps a finished PDF from appearing under its real name until it is complete. Open comes first
 * and leaves an empty temporary file, the printer then fills it through the write path, and Commit
 * renames it. The descriptor of the folder is held throughout, so checking, renaming and removing
 * all act in the same folder. A non-empty temporary name means there is still a file to remove,
 * which the destructor does.
 */
#include "PdfTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "FileNames.h"

namespace KolveReport {

namespace {

QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

PdfTarget::~PdfTarget() {
    if (folder_ >= 0) {
        if (!temporary_.isEmpty()) {
            ::unlinkat(folder_, temporary_.constData(), 0);
        }
        ::close(folder_);
    }
}

QString PdfTarget::Open(const QByteArray& target) {
    target_ = target;
    lastPart_ = LastPartOf(target);
    auto cannot = [&](const QString& why) {
        return QStringLiteral("cannot write %1: %2").arg(Shown(target), why);
    };
    if (lastPart_.isEmpty()) {
        return cannot(QStringLiteral("it is a folder"));
    }
    const QByteArray folder = FolderOf(target);
    folder_ = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        return cannot(SystemError());
    }
    struct stat old {};
    const bool exists = ::fstatat(folder_, lastPart_.constData(), &old, 0) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        return cannot(QStringLiteral("it is a folder"));
    }
    // A file we could not write in place is not ours to replace either.
    if (exists && ::faccessat(folder_, lastPart_.constData(), W_OK, AT_EACCESS) != 0) {
        return cannot(SystemError());
    }
    int fd = -1;
    // O_EXCL makes sure the file is new. A name already taken leads to another random one, up to
    // 100 times; any other error ends the tries at once.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary_ = QByteArrayLiteral(".kolve-report-") +
                     QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".pdf";
        fd = ::openat(folder_, temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        // The last name tried may be another process's file, so it is forgotten lest the
        // destructor remove it.
        temporary_.clear();
        return cannot(SystemError());
    }
    if (exists) {
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    ::close(fd);
    writePath_ =
        (QtCanSpell(folder) ? Shown(folder) : QStringLiteral("/proc/self/fd/%1").arg(folder_)) +
        u'/' + Shown(temporary_);
    return {};
}

bool PdfTarget::Written() const {
    struct stat info {};
    // Open has already created the file, so its existence proves nothing; only a size above 0
    // does.
    return folder_ >= 0 && !temporary_.isEmpty() &&
           ::fstatat(folder_, temporary_.constData(), &info, 0) == 0 && info.st_size > 0;
}

QString PdfTarget::Commit() {
    // A rename within one folder replaces an older file in one step. On failure the temporary name
    // is kept, so the destructor still cleans up.
    if (::renameat(folder_, temporary_.constData(), folder_, lastPart_.constData()) != 0) {
        return QStringLiteral("cannot put the PDF in place as %1: %2")
            .arg(Shown(target_), SystemError());
    }
    temporary_.clear();
    return {};
}

}  // namespace KolveReport
