#pragma once

#include "Platform/Keychain.h"

#include <filesystem>

namespace fernlow::platform {

// A key store of one file per item in a private folder: the stand-in for a desktop without a secret service. Files
// are 0600 in a 0700 folder; a file's name is the SHA-256 of the item's names, so that no name reaches a path.
class FileKeychain : public Keychain {
public:
    // $XDG_DATA_HOME/app.wendle.wallpaper/keychain.
    static std::filesystem::path defaultFolder();

    explicit FileKeychain(std::filesystem::path folder = defaultFolder());

    Result<std::optional<std::string>> read(const KeychainItem& item) override;
    Result<void> write(const KeychainItem& item, const std::string& bytes) override;
    Result<void> remove(const KeychainItem& item) override;

    std::filesystem::path pathOf(const KeychainItem& item) const;

    // The longest item kept.
    static constexpr std::size_t maxBytes = 64 * 1024;

private:
    std::filesystem::path folder_;
};

} // namespace fernlow::platform
