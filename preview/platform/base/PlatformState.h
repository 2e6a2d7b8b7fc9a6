// The platform layer's per-thread state: one object per thread, part of the
// thread's print settings record as the docs describe it. The drawing half
// keeps its members here; other platform parts keep theirs in a struct of
// their own that Slot<T>() makes on first use, so this header does not have
// to know them.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace KOLVEPreview {

class Printer;
class FontCache;
struct PrintSetupRequest;
struct PrintSetupAnswer;

class PlatformState {
  public:
    // The calling thread's state, made on first use: inside a call carried to
    // the user-interface thread, the state of the thread that made the call.
    static PlatformState& ForThisThread();
    // The state of the thread this code runs on, carried call or not: what
    // belongs to Qt objects living on this thread (the forms).
    static PlatformState& OfRunningThread();

    PlatformState();
    ~PlatformState();
    PlatformState(const PlatformState&) = delete;
    PlatformState& operator=(const PlatformState&) = delete;

    // One T per thread, default-constructed on first use; destroyed with the
    // state, newest first.
    template <class T>
    T& Slot() {
        for (auto& s : slots_) {
            if (s.type == std::type_index(typeid(T))) {
                return *static_cast<T*>(s.object.get());
            }
        }
        auto object = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        T& ref = *static_cast<T*>(object.get());
        slots_.push_back({std::type_index(typeid(T)), std::move(object)});
        return ref;
    }

    // Drops every Qt object the state holds (fonts, printers, slots); called
    // before the application object goes, since Qt objects must not outlive it.
    void ReleaseQtObjects();
    // Arranges for ReleaseQtObjects to run when the application object is
    // destroyed; called by whatever makes Qt objects here.
    void EnsureReleaseHook();
    bool releaseHookSet = false;

    // --- drawing half -------------------------------------------------------
    // The printers collection: queues of the system first, then the
    // registered PDF and recording printers; `currentPrinter` indexes it,
    // -1 for none.
    std::vector<std::unique_ptr<Printer>> printers;
    int currentPrinter = -1;
    bool systemQueuesListed = false;
    // The name the host gives its documents: the queue's job title and the
    // PDF's Title. Empty: the library's own name.
    QString documentName;

    std::unique_ptr<FontCache> fonts;

    // The print-setup dialog's handler; empty means Qt's dialog.
    std::function<PrintSetupAnswer(const PrintSetupRequest&)> printSetupHandler;

    // Screen.MousePointer, and whether it holds an override cursor.
    int mousePointer = 0;
    bool overrideCursorSet = false;

  private:
    struct SlotEntry {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    std::vector<SlotEntry> slots_;
};

}  // namespace KOLVEPreview
