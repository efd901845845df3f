#include "Platform/FileKeychain.h"

#include "Platform/Files.h"
#include "Platform/Paths.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace fernlow::platform {

namespace {

std::string nameOf(const KeychainItem& item) {
    // The two names are joined with a byte neither holds, so that ("a", "bc") and ("ab", "c") stay apart.
    std::string joined = item.service;
    joined += '\0';
    joined += item.account;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(joined.data(), joined.size(), digest.data(), &length, EVP_sha256(), nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string name;
    for (unsigned int i = 0; i < length; ++i) {
        name += digits[digest[i] >> 4];
        name += digits[digest[i] & 0xF];
    }
    return name + ".secret";
}

} // namespace

std::filesystem::path FileKeychain::defaultFolder() { return Paths::data() / "keychain"; }

FileKeychain::FileKeychain(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path FileKeychain::pathOf(const KeychainItem& item) const { return folder_ / nameOf(item); }

Result<std::optional<std::string>> FileKeychain::read(const KeychainItem& item) {
    const std::filesystem::path path = pathOf(item);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return Error::system("the key file cannot be examined", errno);
    }
    // A file that others could read, or that is not ours, is not trusted with a secret.
    if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return Error("the key file is not a private file of this user");
    auto text = Files::readText(path, maxBytes);
    if (!text) return text.error();
    return std::optional<std::string>(std::move(text.value()));
}

Result<void> FileKeychain::write(const KeychainItem& item, const std::string& bytes) {
    if (bytes.size() > maxBytes) return Error("the secret is too long for the key file");
    if (auto made = Files::createDirectories(folder_); !made) return made.error();
    // The folder may have been made by someone else before us; it must be private either way.
    if (::chmod(folder_.c_str(), 0700) != 0) return Error::system("the key folder cannot be made private", errno);
    return Files::writeAtomically(pathOf(item), std::string_view(bytes), 0600);
}

Result<void> FileKeychain::remove(const KeychainItem& item) {
    if (::unlink(pathOf(item).c_str()) != 0 && errno != ENOENT)
        return Error::system("the key file cannot be removed", errno);
    return {};
}

} // namespace fernlow::platform
