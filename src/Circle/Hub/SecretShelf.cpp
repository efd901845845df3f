/*
 * Keeps a map of text records in memory and mirrors it to one keyring item as JSON. Loading reads
 * the keyring on the background runner and posts the result to the main loop, where it fills in
 * what was not set in the meantime. Changes made before that share a single write once the read
 * has come back. The state sits behind a shared pointer that a pending load holds weakly, so a
 * result that arrives after the shelf is gone is dropped.
 */
#include "Circle/Hub/SecretShelf.h"

#include "Platform/Log.h"
#include "Platform/RunLoop.h"

#include <nlohmann/json.hpp>

namespace fernlow::circle {

namespace {

constexpr std::string_view category = "circle";

// One parsed item, split by what the shelf can use: text records as they are, other records and
// other top-level fields as dumped JSON text.
struct Item {
    std::map<std::string, std::string, std::less<>> values;
    std::map<std::string, std::string, std::less<>> unknownRecords;
    std::map<std::string, std::string, std::less<>> unknownFields;
};

// {"format": "fernlow.circle.secrets", "version": 1, "records": {key: text}}.
std::optional<Item> readItem(const std::string& bytes) {
    // With exceptions turned off, broken JSON comes back as a discarded value and the item counts
    // as unreadable. An empty records object is still a readable item.
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto records = json.find("records");
    if (records == json.end() || !records->is_object()) return std::nullopt;
    Item item;
    for (const auto& [key, value] : records->items()) {
        if (value.is_string()) {
            item.values.emplace(key, value.get<std::string>());
        } else {
            // For example, records {"a": "x", "b": {"n": 1}} give the value a = x and the unknown
            // record b = {"n":1}.
            item.unknownRecords.emplace(key, value.dump());
        }
    }
    for (const auto& [key, value] : json.items()) {
        if (key != "format" && key != "version" && key != "records") item.unknownFields.emplace(key, value.dump());
    }
    return item;
}

using Texts = std::map<std::string, std::string, std::less<>>;

// Later assignments win: a text value replaces an unknown record of the same key, and the fixed
// fields are set last.
std::string writeItem(const Texts& values, const Texts& unknownRecords, const Texts& unknownFields) {
    nlohmann::json item = nlohmann::json::object();
    for (const auto& [key, text] : unknownFields) item[key] = nlohmann::json::parse(text, nullptr, false);
    nlohmann::json records = nlohmann::json::object();
    for (const auto& [key, text] : unknownRecords) records[key] = nlohmann::json::parse(text, nullptr, false);
    for (const auto& [key, value] : values) records[key] = value;
    item["format"] = "fernlow.circle.secrets";
    item["version"] = 1;
    item["records"] = std::move(records);
    // The replace handler writes replacement characters for text that is not valid UTF-8, where
    // the default one would throw.
    return item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

SecretShelf::SecretShelf(platform::Keychain& keychain, platform::KeychainItem item, Background background)
    : keychain_(keychain), item_(std::move(item)), background_(std::move(background)) {}

bool SecretShelf::loaded() const { return state_->loaded; }

bool SecretShelf::usable() const { return state_->usable; }

void SecretShelf::load(std::function<void()> done) {
    platform::RunLoop& loop = platform::RunLoop::main();
    std::weak_ptr<State> weak = state_;
    // The keychain is captured by reference and must outlive the queued job. The shelf itself is
    // not touched until the weak state has been locked on the main loop.
    background_([this, &keychain = keychain_, item = item_, &loop, weak, done = std::move(done)]() mutable {
        auto read = keychain.read(item);
        loop.post([this, weak, read = std::move(read), done = std::move(done)]() mutable {
            const auto state = weak.lock();
            if (!state) return;
            state->loaded = true;
            if (!read) {
                platform::logWarning(category, "The pasture's secrets cannot be read from the keyring (" +
                                                   read.error().message + "); they stay in the settings");
            } else if (!read.value()) {
                // The read worked but there is no item yet: an empty shelf that may be written.
                state->usable = true;
            } else if (auto item = readItem(*read.value())) {
                state->usable = true;
                // What was set while the item was on its way is newer.
                for (auto& [key, value] : item->values) {
                    // A key removed while the read was running is in touched but not in values;
                    // without this check its old value would come back.
                    if (!state->touched.contains(key)) state->values.try_emplace(key, std::move(value));
                }
                for (auto& [key, value] : item->unknownRecords) {
                    if (!state->touched.contains(key)) state->unknownRecords.try_emplace(key, std::move(value));
                }
                state->unknownFields = std::move(item->unknownFields);
            } else {
                // A damaged item is left alone: writing over it could lose what it still holds.
                platform::logWarning(category, "The pasture's secrets in the keyring do not read; they stay in the "
                                               "settings");
            }
            // Runs after the merge, so the one write holds both the stored records and the early
            // changes. Each early caller gets that write's result, or false when the shelf is not
            // usable.
            if (state->writeWaiting) {
                state->writeWaiting = false;
                auto waiting = std::move(state->waiting);
                state->waiting.clear();
                if (state->usable) {
                    write([waiting = std::move(waiting)](bool ok) {
                        for (const auto& written : waiting) if (written) written(ok);
                    });
                } else {
                    for (const auto& written : waiting) if (written) written(false);
                }
            }
            // Does not wait for the write started above.
            if (done) done();
        });
    });
}

std::optional<std::string> SecretShelf::get(std::string_view key) const {
    const auto found = state_->values.find(key);
    if (found == state_->values.end()) return std::nullopt;
    return found->second;
}

void SecretShelf::set(const std::string& key, std::optional<std::string> value, std::function<void(bool)> written) {
    // The key now holds a text or nothing, so an unknown record under it must not be written back.
    state_->unknownRecords.erase(key);
    if (!state_->loaded) state_->touched.insert(key);
    if (value) {
        state_->values.insert_or_assign(key, std::move(*value));
    } else {
        state_->values.erase(key);
    }
    if (!state_->loaded) {
        state_->writeWaiting = true;
        state_->waiting.push_back(std::move(written));
        return;
    }
    write(std::move(written));
}

// The item is serialized here, on the main thread, so each job carries a snapshot and the
// background never reads the maps. As jobs run in order, the latest change is written last.
void SecretShelf::write(std::function<void(bool)> written) {
    platform::RunLoop& loop = platform::RunLoop::main();
    // The job does not capture the shelf, so a queued write still goes out after the shelf is
    // gone.
    background_([&keychain = keychain_, item = item_, bytes = writeItem(state_->values, state_->unknownRecords, state_->unknownFields), &loop,
                 written = std::move(written)]() mutable {
        const auto done = keychain.write(item, bytes);
        const bool ok = done.ok();
        const std::string problem = ok ? std::string() : done.error().message;
        loop.post([written = std::move(written), ok, problem] {
            if (!ok) platform::logWarning(category, "The pasture's secrets were not written to the keyring: " + problem);
            if (written) written(ok);
        });
    });
}

} // namespace fernlow::circle
