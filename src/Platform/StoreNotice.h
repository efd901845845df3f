#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace fernlow::platform {

// What the user has to hear about the files the program keeps for them: a damaged file set aside (and where the
// kept copy is), changes that cannot be saved, a cache that cannot be written. Each notice is told once per run for
// its store, its kind and its cause, whichever thread meets it; the program's shell says it where the user looks.
struct StoreNotice {
    // The meadow is no file, but a bake that cannot start for want of memory is told the same way.
    enum class Store { settings, touchLedger, plateCache, meadow };
    enum class Kind { setAside, notSaved, cacheNotWritten, notBaked };
    // Why, in the classes the user can act on.
    enum class Cause { damaged, readOnly, full, tooLarge, other, memoryShort };

    Store store = Store::settings;
    Kind kind = Kind::setAside;
    Cause cause = Cause::damaged;
    // The stored file (or the cache folder); empty for the meadow.
    std::filesystem::path file;
    // Where the damaged file was moved to.
    std::optional<std::filesystem::path> keptCopy;

    using Sink = std::function<void(const StoreNotice&)>;

    // Hands the notice to the sink, or holds it until one is set; a repeat of the same store, kind and cause is
    // dropped. Safe from any thread; the sink runs on the publishing thread.
    static void publish(StoreNotice notice);
    // The sink receives the notices held so far at once. None stops the telling (later notices are held again).
    static void setSink(Sink sink);
    // Forgets what was told, for tests.
    static void resetForTesting();

    // The cause of a failed write, from its system code.
    static Cause causeOf(const std::error_code& code);
};

} // namespace fernlow::platform
