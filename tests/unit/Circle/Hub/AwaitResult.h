#pragma once

#include "Platform/ManualRunLoop.h"
#include "Platform/Result.h"

#include <functional>
#include <optional>
#include <utility>

namespace fernlow::circle::testing {

// Starts an operation that answers through the main loop, runs the loop's posted work, and gives its answer; one that
// has not answered by then is an error, so a test sees an operation that never completes.
template <class T>
platform::Result<T> awaitResult(platform::ManualRunLoop& loop,
                                const std::function<void(std::function<void(platform::Result<T>)>)>& start) {
    std::optional<platform::Result<T>> result;
    start([&](platform::Result<T> r) { result.emplace(std::move(r)); });
    loop.runPending();
    if (!result) return platform::Error("never completed");
    return std::move(*result);
}

} // namespace fernlow::circle::testing
