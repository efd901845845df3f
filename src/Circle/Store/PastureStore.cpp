/*
 * Delivers store results through the main run loop and supplies the answers of a store without
 * threads. Those defaults also go through complete(), so their callers get the same deferred
 * callback as from a real operation.
 */
#include "Circle/Store/PastureStore.h"

#include "Platform/RunLoop.h"

#include <memory>

namespace fernlow::circle {

template <class T> void CircleBackend::complete(Done<T> done, platform::Result<T> result) {
    auto held = std::make_shared<platform::Result<T>>(std::move(result));
    // The lambda's own captures are const, but the result behind the shared pointer can still be
    // moved out; that spends it, so the task must run once.
    platform::RunLoop::main().post([done = std::move(done), held] { done(std::move(*held)); });
}

// The template's body is visible only in this file, so a store completing with another type needs
// its own line here to link.
template void CircleBackend::complete<void>(Done<void>, platform::Result<void>);
template void CircleBackend::complete<bool>(Done<bool>, platform::Result<bool>);
template void CircleBackend::complete<CircleBackend::Fetched>(Done<Fetched>, platform::Result<Fetched>);
template void CircleBackend::complete<std::vector<TouchThread>>(Done<std::vector<TouchThread>>,
                                                                platform::Result<std::vector<TouchThread>>);

void CircleBackend::sendThread(const TouchThread&, const std::optional<CircleNudge>&, Done<bool> done) {
    complete<bool>(std::move(done), false);
}

void CircleBackend::fetchThreads(Done<std::vector<TouchThread>> done) {
    complete<std::vector<TouchThread>>(std::move(done), std::vector<TouchThread>{});
}

} // namespace fernlow::circle
