#include <atomic>

#include "Zorvat/Application/Data.h"

namespace Zorvat::Application::Data {
namespace {
// The engines need no set-up of their own; the count is what callers see.
std::atomic<int> initializeCount{0};
}  // namespace

int Initializer::Initialize() {
    return ++initializeCount;
}

int Initializer::Terminate() {
    // A Terminate without its Initialize must not drive the count negative.
    int current = initializeCount.load();
    while (current > 0 && !initializeCount.compare_exchange_weak(current, current - 1)) {
    }
    return current > 0 ? current - 1 : 0;
}

}  // namespace Zorvat::Application::Data
