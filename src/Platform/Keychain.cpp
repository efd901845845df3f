/*
 * Keeps the process-wide key store pointer, which it does not own, and supplies the default
 * asynchronous calls by running the synchronous ones and posting their results to the main run
 * loop.
 */
#include "Platform/Keychain.h"

#include "Platform/Fatal.h"
#include "Platform/RunLoop.h"

namespace fernlow::platform {

namespace {
Keychain* installed = nullptr;
} // namespace

Keychain& Keychain::shared() {
    if (!installed) fatal("no key store is installed");
    return *installed;
}

void Keychain::setShared(Keychain* keychain) { installed = keychain; }

bool Keychain::hasShared() { return installed != nullptr; }

void Keychain::readAsync(const KeychainItem& item, ReadDone done) {
    // The capture runs read() here, on the calling thread, before anything is posted; only the
    // result and done travel on, so item need not outlive the call.
    RunLoop::main().post([result = read(item), done = std::move(done)]() mutable {
        if (done) done(std::move(result));
    });
}

void Keychain::writeAsync(const KeychainItem& item, std::string bytes, Done done) {
    RunLoop::main().post([result = write(item, bytes), done = std::move(done)]() mutable {
        if (done) done(std::move(result));
    });
}

void Keychain::removeAsync(const KeychainItem& item, Done done) {
    RunLoop::main().post([result = remove(item), done = std::move(done)]() mutable {
        if (done) done(std::move(result));
    });
}

} // namespace fernlow::platform
