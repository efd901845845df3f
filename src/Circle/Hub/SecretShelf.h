#pragma once

#include "Platform/Keychain.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::circle {

// The pasture's secrets (relay memberships and pairings with their tickets) in the user's keyring, as one item,
// instead of in the settings file. The keyring is only ever reached from the background (a D-Bus round trip may
// take long); the main thread reads and writes the copy in memory, and every change writes the whole item out in
// the background, in order. Records and fields the shelf does not understand (written by a later version of the
// program) are kept as they are and written back with every change. Main thread only.
class SecretShelf {
public:
    using Job = std::function<void()>;
    // Runs jobs one after another off the main thread.
    using Background = std::function<void(Job)>;

    SecretShelf(platform::Keychain& keychain, platform::KeychainItem item, Background background);

    // Reads the item; done runs on the main loop. When the keyring cannot be read (locked, no service and no
    // fallback), the shelf stays unusable and the records stay where they are.
    void load(std::function<void()> done);
    bool loaded() const;
    bool usable() const;

    std::optional<std::string> get(std::string_view key) const;
    // Keeps the value (none removes it) and writes the item; written(ok) runs on the main loop once it is out. Set
    // before the item was read, the write waits for the read, so that it cannot drop what the item held.
    void set(const std::string& key, std::optional<std::string> value, std::function<void(bool ok)> written = {});

private:
    struct State {
        bool loaded = false;
        bool usable = false;
        std::map<std::string, std::string, std::less<>> values;
        // What the item held that is not a text record: records (key to JSON text) and the item's other fields.
        std::map<std::string, std::string, std::less<>> unknownRecords;
        std::map<std::string, std::string, std::less<>> unknownFields;
        // Keys set before the item was read: what the item held for them is older.
        std::set<std::string, std::less<>> touched;
        std::vector<std::function<void(bool)>> waiting;
        bool writeWaiting = false;
    };

    void write(std::function<void(bool)> written);

    platform::Keychain& keychain_;
    const platform::KeychainItem item_;
    Background background_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace fernlow::circle
