// Carrying work to the user-interface thread with the caller's print
// settings record (platform/base/UiThread.h does the carrying).
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "core/PrintControlVariables.h"
#include "platform/base/UiThread.h"

namespace KOLVEPreview {

// Runs body on the user-interface thread and gives back its result; at once
// when already there. A reference result comes back as a pointer.
template <class Body>
auto OnUiThread(Body&& body) {
    // The record must exist before the call takes it along.
    (void)Settings();
    using Result = std::invoke_result_t<Body&>;
    if constexpr (std::is_void_v<Result>) {
        RunOnUiThread([&] { body(); });
    } else if constexpr (std::is_reference_v<Result>) {
        std::remove_reference_t<Result>* result = nullptr;
        RunOnUiThread([&] { result = &body(); });
        return result;
    } else {
        std::optional<Result> result;
        RunOnUiThread([&] { result.emplace(body()); });
        return std::move(*result);
    }
}

}  // namespace KOLVEPreview
