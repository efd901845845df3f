/*
 * Delivers every backend result by way of the main run loop, and supplies the thread operations of
 * backends that do not override them.
 */
#include "Circle/Hub/PastureStore.h"

#include "Platform/RunLoop.h"

#include <memory>

namespace fernlow::circle {

template <class T> void CircleBackend::complete(Done<T> done, platform::Result<T> result) {
    // Captures are const when the closure runs, so the result sits behind a pointer and can still
    // be moved out. That leaves it good for one run.
    auto held = std::make_shared<platform::Result<T>>(std::move(result));
    platform::RunLoop::main().post([done = std::move(done), held] { done(std::move(*held)); });
}

// The template's body is visible only in this source, so each result type used elsewhere needs its
// instantiation here.
template void CircleBackend::complete<void>(Done<void>, platform::Result<void>);
template void CircleBackend::complete<bool>(Done<bool>, platform::Result<bool>);
template void CircleBackend::complete<CircleBackend::Fetched>(Done<Fetched>, platform::Result<Fetched>);
template void CircleBackend::complete<std::vector<ThreadWire>>(Done<std::vector<ThreadWire>>,
                                                               platform::Result<std::vector<ThreadWire>>);

// Not storing threads is answered with false, not with an error.
void CircleBackend::sendThread(const ThreadWire&, const std::optional<CircleNudge>&, Done<bool> done) {
    complete<bool>(std::move(done), false);
}

void CircleBackend::fetchThreads(Done<std::vector<ThreadWire>> done) {
    complete<std::vector<ThreadWire>>(std::move(done), std::vector<ThreadWire>{});
}

} // namespace fernlow::circle
