#include "Platform/Keychain.h"

#include "Platform/Fatal.h"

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

} // namespace fernlow::platform
