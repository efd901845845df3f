#pragma once

#include "Platform/FileKeychain.h"
#include "Platform/Keychain.h"

#include <atomic>
#include <memory>

namespace fernlow::platform {

class RunLoop;

// The user's key store on a Linux desktop: the Secret Service (GNOME Keyring, KWallet) through libsecret. Reads
// never unlock a locked collection, so they never prompt; a write to a locked collection does, for as long as the
// user takes. When no secret service answers on the session bus, the items go to a private file instead
// (FileKeychain), with a warning in the log; once a service answers again, a write moves the item into it and removes
// the file.
//
// The asynchronous calls use libsecret's own asynchronous calls, on a thread of the store's with its own GLib main
// context (so that they need nothing of the program's event loop), one call after the other, and post each result
// to the main run loop of the moment the call was made.
class SecretServiceKeychain : public Keychain {
public:
    explicit SecretServiceKeychain(std::filesystem::path fallbackFolder = FileKeychain::defaultFolder());
    // Finishes the writes and removals still asked for, for at most a second and a half, then cancels what is left;
    // queued reads are dropped without an answer.
    ~SecretServiceKeychain() override;
    SecretServiceKeychain(const SecretServiceKeychain&) = delete;
    SecretServiceKeychain& operator=(const SecretServiceKeychain&) = delete;

    Result<std::optional<std::string>> read(const KeychainItem& item) override;
    Result<void> write(const KeychainItem& item, const std::string& bytes) override;
    Result<void> remove(const KeychainItem& item) override;

    void readAsync(const KeychainItem& item, ReadDone done) override;
    void writeAsync(const KeychainItem& item, std::string bytes, Done done) override;
    void removeAsync(const KeychainItem& item, Done done) override;

private:
    class Worker;
    struct Call;

    void warnFallback();

    FileKeychain fallback_;
    std::atomic<bool> warned_ = false;
    std::unique_ptr<Worker> worker_;
};

} // namespace fernlow::platform
