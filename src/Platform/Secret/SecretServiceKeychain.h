#pragma once

#include "Platform/FileKeychain.h"
#include "Platform/Keychain.h"

namespace fernlow::platform {

// The user's key store on a Linux desktop: the Secret Service (GNOME Keyring, KWallet) through libsecret. Reads
// never unlock a locked collection, so they never prompt. When no secret service answers on the session bus, the
// items go to a private file instead (FileKeychain), with a warning in the log; once a service answers again, a
// write moves the item into it and removes the file.
class SecretServiceKeychain : public Keychain {
public:
    explicit SecretServiceKeychain(std::filesystem::path fallbackFolder = FileKeychain::defaultFolder());

    Result<std::optional<std::string>> read(const KeychainItem& item) override;
    Result<void> write(const KeychainItem& item, const std::string& bytes) override;
    Result<void> remove(const KeychainItem& item) override;

private:
    void warnFallback();

    FileKeychain fallback_;
    bool warned_ = false;
};

} // namespace fernlow::platform
