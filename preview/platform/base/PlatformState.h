// The platform layer's per-thread state: one object per thread, part of the
// thread's print settings record as the docs describe it. Each platform part
// keeps its members in a struct of its own that Slot<T>() or LastingSlot<T>()
// makes on first use, so this header (and the base it belongs to) does not
// have to know them.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace KOLVEPreview {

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
    // Dropped with the Qt objects (ReleaseQtObjects).
    template <class T>
    T& Slot() {
        return Find<T>(nullptr);
    }
    // Kept until the thread ends; when the Qt objects go, only its
    // ReleaseQtObjects() runs.
    template <class T>
    T& LastingSlot() {
        return Find<T>([](void* p) { static_cast<T*>(p)->ReleaseQtObjects(); });
    }

    // Drops every Qt object the state holds (fonts, printers, slots); called
    // before the application object goes, since Qt objects must not outlive it.
    void ReleaseQtObjects();
    // Arranges for ReleaseQtObjects to run when the application object is
    // destroyed; called by whatever makes Qt objects here.
    void EnsureReleaseHook();
    bool releaseHookSet = false;

    // Screen.MousePointer, and whether it holds an override cursor.
    int mousePointer = 0;
    bool overrideCursorSet = false;

  private:
    using Release = void (*)(void*);
    struct SlotEntry {
        std::type_index type;
        std::shared_ptr<void> object;
        Release release;  // none: dropped at ReleaseQtObjects
    };

    template <class T>
    T& Find(Release release) {
        for (auto& s : slots_) {
            if (s.type == std::type_index(typeid(T))) {
                return *static_cast<T*>(s.object.get());
            }
        }
        auto object = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        T& ref = *static_cast<T*>(object.get());
        slots_.push_back({std::type_index(typeid(T)), std::move(object), release});
        return ref;
    }

    std::vector<SlotEntry> slots_;
};

}  // namespace KOLVEPreview
