#include "platform/base/UiThread.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/PlatformError.h"
#include "platform/base/PlatformState.h"

namespace KOLVEPreview {

namespace {

constexpr int kErrCannotCreateObject = 429;

thread_local PlatformState* tBorrowedPlatform = nullptr;
thread_local void* tBorrowedRecord = nullptr;
thread_local void* tOwnRecord = nullptr;

// Installs a caller's states for one carried call; calls nest when a modal
// loop of one carried call runs another.
class Borrowing {
  public:
    Borrowing(PlatformState* platform, void* record)
        : platform_(tBorrowedPlatform), record_(tBorrowedRecord) {
        tBorrowedPlatform = platform;
        tBorrowedRecord = record;
    }
    ~Borrowing() {
        tBorrowedPlatform = platform_;
        tBorrowedRecord = record_;
    }
    Borrowing(const Borrowing&) = delete;
    Borrowing& operator=(const Borrowing&) = delete;

  private:
    PlatformState* platform_;
    void* record_;
};

// Qt aborts the whole process when its platform cannot start. With no display
// to reach and no platform chosen, windows could not be seen anyway, so the
// library falls back to the offscreen platform and direct printing still works.
bool NoDisplayToReach() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return !set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

// Qt warns on standard error when XDG_RUNTIME_DIR is not set, then uses
// <temp>/runtime-<user>. Only when the library makes the application itself
// does it name that folder in the environment, made private as Qt wants it, so
// the host's standard error stays its own. qputenv takes Qt's lock on the
// environment, which every read of Qt's takes too.
void NameRuntimeFolder() {
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        return;
    }
    std::string user = std::to_string(geteuid());
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        user = found->pw_name;
    }
    const QByteArray folder =
        QFile::encodeName(QDir::tempPath()) + "/runtime-" + QByteArray::fromStdString(user);
    struct stat info {};
    if (mkdir(folder.constData(), 0700) != 0 &&
        (lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
         info.st_uid != geteuid() || (info.st_mode & 0777) != 0700)) {
        return;  // not a folder Qt would take: leave its warning to it
    }
    qputenv("XDG_RUNTIME_DIR", folder);
}

// The user-interface thread: the host's application thread, or ours.
class UiThread {
  public:
    // Under the lock, once: finds the host's application or starts ours.
    void Ensure() {
        std::unique_lock lock(mutex_);
        if (context_ != nullptr) {
            return;
        }
        if (ended_) {
            throw PlatformError(kErrCannotCreateObject,
                                QStringLiteral("The print side's user-interface thread has ended"));
        }
        if (wakeUp_.get() < 0) {
            throw PlatformError(kErrCannotCreateObject,
                                QStringLiteral("No user-interface thread: %1")
                                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        // Ours is being made: Qt already names it the instance, half-built.
        if (worker_.joinable()) {
            started_.wait(lock, [this] { return context_ != nullptr; });
            return;
        }
        if (QCoreApplication* host = QCoreApplication::instance()) {
            if (!qobject_cast<QApplication*>(host)) {
                throw PlatformError(
                    kErrCannotCreateObject,
                    QStringLiteral("The host's application object is not a QApplication; "
                                   "the print side needs one to show its windows"));
            }
            context_ = host;
            thread_ = host->thread();
            return;
        }
        worker_ = std::thread([this] { Run(); });
        started_.wait(lock, [this] { return context_ != nullptr; });
        lock.unlock();
        // Made after the application, so that at the process's exit it runs
        // before the Qt objects made with the application are destroyed.
        static StopAtUnload stop;
    }

    bool IsCurrent() {
        Ensure();
        return QThread::currentThread() == thread_;
    }

    bool HostOwns() {
        Ensure();
        std::lock_guard lock(mutex_);
        return !worker_.joinable();
    }

    bool Running() {
        std::lock_guard lock(mutex_);
        return context_ != nullptr && accepting_;
    }

    void Carry(const std::function<void()>& job) {
        Ensure();
        if (QThread::currentThread() == thread_) {
            job();
            return;
        }
        auto call = std::make_shared<Call>();
        call->job = &job;
        call->platform = &PlatformState::ForThisThread();
        call->record = tOwnRecord;
        {
            // The call goes through a queue of ours, under a lock the thread
            // checker sees; the wake-up only says there is one.
            std::lock_guard lock(mutex_);
            if (!accepting_) {
                throw PlatformError(
                    kErrCannotCreateObject,
                    QStringLiteral("The print side's user-interface thread has ended"));
            }
            calls_.push_back(call);
            WakeUp();
        }
        std::unique_lock lock(call->mutex);
        call->done.wait(lock, [&] { return call->finished; });
        if (call->failure) {
            std::rethrow_exception(call->failure);
        }
    }

    // On the user-interface thread: the oldest waiting call. A modal loop
    // inside it runs the calls that come meanwhile.
    void RunNextCall() {
        std::shared_ptr<Call> call;
        {
            std::lock_guard lock(mutex_);
            if (calls_.empty()) {
                return;
            }
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        if (!call) {
            QCoreApplication::exit(0);
            return;
        }
        {
            Borrowing borrowed(call->platform, call->record);
            try {
                (*call->job)();
            } catch (...) {
                call->failure = std::current_exception();
            }
        }
        std::lock_guard lock(call->mutex);
        call->finished = true;
        call->done.notify_one();
    }

  private:
    void Run() {
        // Qt keeps argc and argv for the application's whole life.
        static int argc = 1;
        static char name[] = "KOLVEPreview";
        static char platformOption[] = "-platform";
        static char offscreen[] = "offscreen";
        static char* argv[] = {name, nullptr, nullptr, nullptr};
        NameRuntimeFolder();
        if (NoDisplayToReach()) {
            argv[1] = platformOption;
            argv[2] = offscreen;
            argc = 3;
        }
        // Never destroyed: when the library goes at the process's exit, Qt's
        // own static objects made after ours are gone already and its
        // destructor would crash. Static storage keeps what it holds reachable.
        alignas(QApplication) static unsigned char storage[sizeof(QApplication)];
        auto* app = new (storage) QApplication(argc, argv);
        app->setQuitOnLastWindowClosed(false);
        // Qt sets up the application font and the font database lazily, and
        // not safely for threads; done here, before any other thread measures.
        (void)QFontMetricsF(QGuiApplication::font()).height();
        {
            std::lock_guard lock(mutex_);
            context_ = app;
            thread_ = app->thread();
            receiver_ = new CallReceiver(*this, wakeUp_.get());
        }
        started_.notify_all();
        app->exec();
        // The calls queued before the stop have run; this thread's windows and
        // Qt objects go now, on their own thread.
        QCoreApplication::sendPostedEvents();
        PlatformState::OfRunningThread().ReleaseQtObjects();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

  public:
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            if (!worker_.joinable()) {
                return;
            }
            accepting_ = false;
            ended_ = true;
            calls_.push_back(nullptr);  // the loop's end
            WakeUp();
        }
        worker_.join();
    }

    struct StopAtUnload {
        ~StopAtUnload();
    };

    struct Call {
        const std::function<void()>* job = nullptr;
        PlatformState* platform = nullptr;
        void* record = nullptr;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::exception_ptr failure;
    };

    // Lives on the user-interface thread and runs a call each time the
    // wake-up counter is read down by one. A counter the thread checker sees
    // through, unlike Qt's posted events, whose lock it cannot see.
    class CallReceiver final : public QObject {
      public:
        CallReceiver(UiThread& ui, int wakeUp) : notifier_(wakeUp, QSocketNotifier::Read, this) {
            connect(&notifier_, &QSocketNotifier::activated, this, [&ui, wakeUp] {
                std::uint64_t one = 0;
                if (read(wakeUp, &one, sizeof one) == sizeof one) {
                    ui.RunNextCall();
                }
            });
        }

      private:
        QSocketNotifier notifier_;
    };

    // One count a call (or the stop); a semaphore, so each read takes one.
    // The host's application thread has no receiver of ours (it could only
    // be made there): a queued call of Qt's wakes it.
    void WakeUp() {
        if (receiver_ == nullptr) {
            QMetaObject::invokeMethod(
                context_, [this] { RunNextCall(); }, Qt::QueuedConnection);
            return;
        }
        const std::uint64_t one = 1;
        while (write(wakeUp_.get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

    struct Fd {
        int fd = -1;
        ~Fd() {
            if (fd >= 0) {
                close(fd);
            }
        }
        int get() const { return fd; }
    };
    Fd wakeUp_{eventfd(0, EFD_CLOEXEC | EFD_SEMAPHORE)};

    std::deque<std::shared_ptr<Call>> calls_;
    // Never destroyed, as the application it works beside.
    CallReceiver* receiver_ = nullptr;

    std::mutex mutex_;
    std::condition_variable started_;
    QObject* context_ = nullptr;
    QThread* thread_ = nullptr;
    std::thread worker_;
    bool accepting_ = true;
    bool ended_ = false;
};

UiThread& TheUiThread() {
    // Outlives every static object that might still call it.
    static auto* ui = new UiThread;
    return *ui;
}

UiThread::StopAtUnload::~StopAtUnload() {
    TheUiThread().Stop();
}

}  // namespace

void EnsureUiThread() {
    TheUiThread().Ensure();
}

bool IsUiThread() {
    return TheUiThread().IsCurrent();
}

bool HostOwnsApplication() {
    return TheUiThread().HostOwns();
}

bool UiThreadRunning() {
    return TheUiThread().Running();
}

void RunOnUiThread(const std::function<void()>& job) {
    TheUiThread().Carry(job);
}

void RegisterThreadRecord(void* record) {
    tOwnRecord = record;
}

PlatformState* BorrowedPlatformState() {
    return tBorrowedPlatform;
}

void* BorrowedRecord() {
    return tBorrowedRecord;
}

}  // namespace KOLVEPreview
