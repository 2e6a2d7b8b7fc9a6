// The files and folders a run makes for itself, removed when SIGINT, SIGTERM
// or SIGHUP ends it (exit status 128 + the signal). The signals are taken by
// a thread of its own, so the object must be made before any other thread
// starts (they inherit the blocked signals).
#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>
#include <thread>
#include <vector>

namespace KolveReport {

class TemporaryFiles {
  public:
    TemporaryFiles();
    ~TemporaryFiles();
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;

    // A file `name` in the folder open as `folder`; add it before creating
    // it, so that no moment leaves it behind.
    void AddFile(int folder, const QByteArray& name);
    void RemoveFile(int folder, const QByteArray& name);
    // A folder, removed with its contents.
    void AddFolder(const QByteArray& path);
    void RemoveFolder(const QByteArray& path);

  private:
    struct File {
        int folder;
        QByteArray name;
    };
    void Watch();
    void RemoveAll();

    std::mutex mutex_;
    std::vector<File> files_;
    std::vector<QByteArray> folders_;
    int signals_ = -1;  // signalfd
    int stop_ = -1;     // eventfd
    std::thread watcher_;
};

}  // namespace KolveReport
