#include "FileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <climits>
#include <cstdlib>

namespace KolveReport {

FolderPins::~FolderPins() {
    for (int fd : fds_) {
        ::close(fd);
    }
}

QString Shown(const QByteArray& name) {
    return Clipped(QFile::decodeName(name));
}

QString Clipped(const QString& text) {
    constexpr qsizetype kShown = 200;
    if (text.size() <= kShown) {
        return text;
    }
    qsizetype cut = kShown;
    if (text[cut - 1].isHighSurrogate()) {
        --cut;
    }
    return text.left(cut) + QStringLiteral("... (%1 characters)").arg(text.size());
}

bool QtCanSpell(const QByteArray& name) {
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

QByteArray FolderOf(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    if (slash < 0) {
        return QByteArrayLiteral(".");
    }
    return slash == 0 ? QByteArrayLiteral("/") : name.left(slash);
}

// Without a slash, lastIndexOf gives -1 and the whole name is returned; a name ending in a slash
// gives the empty text.
QByteArray LastPartOf(const QByteArray& name) {
    return name.mid(name.lastIndexOf('/') + 1);
}

QString QtSpelling(const QByteArray& name, FolderPins& pins, bool create) {
    if (QtCanSpell(name)) {
        return QFile::decodeName(name);
    }
    const QByteArray last = LastPartOf(name);
    if (QtCanSpell(last) && !last.isEmpty()) {
        const int folder = ::open(FolderOf(name).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            return {};
        }
        // The descriptor's number is part of the path returned, so it must stay open as long as
        // the path is used: with descriptor 7, x.pdf becomes /proc/self/fd/7/x.pdf.
        pins.Keep(folder);
        return QStringLiteral("/proc/self/fd/%1/%2").arg(folder).arg(QFile::decodeName(last));
    }
    const int file = create
                         ? ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)
                         : ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return {};
    }
    pins.Keep(file);
    return QStringLiteral("/proc/self/fd/%1").arg(file);
}

// stat follows links, so a link equals its target, and two hard links to one file are equal as
// well.
bool SameFile(const QByteArray& a, const QByteArray& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.constData(), &sa) == 0 && ::stat(b.constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// The name with its folder's links resolved (the folder must exist).
QByteArray Resolved(const QByteArray& name, bool whole) {
    char buffer[PATH_MAX];
    // With whole, a link in the last part is followed too. If the file does not exist, realpath
    // fails and only the folder is resolved.
    if (whole && ::realpath(name.constData(), buffer)) {
        return QByteArray(buffer);
    }
    if (!::realpath(FolderOf(name).constData(), buffer)) {
        return {};
    }
    return QByteArray(buffer) + '/' + LastPartOf(name);
}

}  // namespace

bool WouldOverwrite(const QByteArray& output, const QByteArray& input, bool database) {
    if (SameFile(output, input)) {
        return true;
    }
    if (!database) {
        return false;
    }
    const QByteArray out = Resolved(output, true);
    // The side files are looked for beside the name as given and beside the file it links to.
    // Names are compared as well as inodes, because a side file may not exist yet: for /srv/a.db,
    // the output /srv/a.db-wal matches by name alone.
    for (const QByteArray& db : {Resolved(input, false), Resolved(input, true)}) {
        for (const char* suffix : {"-wal", "-journal", "-shm"}) {
            if (SameFile(output, db + suffix) || (!db.isEmpty() && out == db + suffix)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace KolveReport
