/*
 * Reads the relay's JSON configuration into a RelayConfig and refuses it whole at the first
 * problem. load() reads the file and hands its text to parse(), which starts from the defaults,
 * overwrites the settings that are present, and then checks the rules that span several settings.
 * Lookups go through a Section, which remembers the names asked for, so the unknown-key checks
 * have to follow the lookups. redis() reads the store setting again on each call, and parse() uses
 * it to judge whether the store is one the relay knows. Problems come back as an Error for the
 * operator, and a half-filled configuration is dropped with it.
 */
#include "RelayServer/RelayConfig.h"

#include <boost/asio/ip/address.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace fernlow::relay {

namespace {

using platform::Error;

// Turns pairs of hexadecimal digits into bytes, high digit first and in either case: "1f" gives 1
// * 16 + 15 = 31. An odd length or any other character gives nothing at all rather than the bytes
// read so far. Empty text gives an empty vector, so a caller that needs a length must check it.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

// One object of the file and the names the parser looks up in it. The keys the relay knows are exactly the ones its
// reading asks for, so a key that no lookup asked for (a misspelt limit, a setting of another version) is found
// without a second list to keep in step.
class Section {
public:
    explicit Section(const nlohmann::json& object) : object_(object) {}

    nlohmann::json::const_iterator find(const char* name) const {
        // The name is noted whether or not the key is there, so an optional setting left out of
        // the file still appears in the list of known keys.
        asked_.emplace_back(name);
        return object_.find(name);
    }
    nlohmann::json::const_iterator end() const { return object_.end(); }

    // The first key of the object that no lookup asked for, with the ones that were asked for.
    std::optional<Error> unknownKey(std::string_view where) const {
        // Call this after the last lookup on the section: a key whose lookup comes later would be
        // reported as unknown. With "socketPerRoom" in the limits, no lookup has noted that
        // spelling, so the message names it and lists the spellings that were asked for.
        for (const auto& [key, value] : object_.items()) {
            if (std::find(asked_.begin(), asked_.end(), key) != asked_.end()) continue;
            std::string known;
            for (const std::string& name : asked_) known += (known.empty() ? "" : ", ") + name;
            return Error("Unknown key \"" + key + "\" " + std::string(where) + " (known: " + known + ")");
        }
        return std::nullopt;
    }

private:
    // Held by reference, so the parsed JSON must outlive the section.
    const nlohmann::json& object_;
    // Mutable because find() is const for its callers and yet has to note the name.
    mutable std::vector<std::string> asked_;
};

// Reads one limit when present; a value of the wrong kind or out of range fails the whole file.
template <class T>
std::optional<Error> readLimit(const Section& limits, const char* name, T& slot, double least) {
    // An absent limit leaves the slot at its default, and the lookup still makes the name known to
    // unknownKey().
    const auto found = limits.find(name);
    if (found == limits.end()) return std::nullopt;
    if (!found->is_number() || found->get<double>() < least) {
        return Error(std::string("The limit \"") + name + "\" must be a number of at least " + std::to_string(least));
    }
    // The slot's own type decides what is accepted: a double slot takes 2.5, while a whole-number
    // slot refuses 2.5 and also 256.0, which the JSON library holds as a floating-point value.
    if constexpr (std::is_floating_point_v<T>) {
        slot = found->get<double>();
    } else {
        if (!found->is_number_integer()) return Error(std::string("The limit \"") + name + "\" must be a whole number");
        slot = found->get<T>();
    }
    return std::nullopt;
}

} // namespace

std::optional<RelayConfig::RedisAddress> RelayConfig::redis() const {
    constexpr std::string_view scheme = "redis://";
    if (!std::string_view(store).starts_with(scheme)) return std::nullopt;
    std::string_view rest = std::string_view(store).substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    RedisAddress address;
    const auto colon = rest.rfind(':');
    address.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) {
        const auto port = rest.substr(colon + 1);
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The digits must fill the whole port: "70x" stops before the x, and an empty port after
        // the colon does not convert, so both give no address.
        if (error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) return std::nullopt;
        address.port = value;
    }
    const bool plain = !address.host.empty() && std::all_of(address.host.begin(), address.host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
    if (!plain) return std::nullopt;
    return address;
}

bool RelayConfig::isLoopback(std::string_view address) {
    boost::system::error_code error;
    const auto parsed = boost::asio::ip::make_address(std::string(address), error);
    // Text that is no IP address, a host name like "localhost" included, counts as not loopback.
    return !error && parsed.is_loopback();
}

platform::Result<RelayConfig> RelayConfig::parse(std::string_view text) {
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // line tests.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return Error("The configuration is not a JSON object");
    const Section json(parsed);
    RelayConfig config;
    const auto text_ = [&](const char* name, std::string& slot) -> std::optional<Error> {
        const auto found = json.find(name);
        if (found == json.end()) return std::nullopt;
        if (!found->is_string()) return Error(std::string("\"") + name + "\" must be a string");
        slot = found->get<std::string>();
        return std::nullopt;
    };
    for (const auto& [name, slot] : {std::pair{"listen", &config.address}, std::pair{"certificate", &config.certificate},
                                     std::pair{"key", &config.key}, std::pair{"store", &config.store}}) {
        if (auto error = text_(name, *slot)) return *error;
    }
    if (const auto port = json.find("port"); port != json.end()) {
        // The range is checked in the wide type before the value is narrowed: 70000 is refused
        // here, where a cast to 16 bits would have made it 4464.
        if (!port->is_number_integer() || port->get<long long>() < 0 || port->get<long long>() > 65535) {
            return Error("\"port\" must be a whole number from 0 to 65535");
        }
        config.port = static_cast<std::uint16_t>(port->get<int>());
    }
    if (const auto threads = json.find("threads"); threads != json.end()) {
        if (!threads->is_number_integer() || threads->get<long long>() < 1 ||
            threads->get<long long>() > static_cast<long long>(mostThreads)) {
            return Error("\"threads\" must be a whole number from 1 to " + std::to_string(mostThreads));
        }
        config.threads = static_cast<std::size_t>(threads->get<long long>());
    }
    if (const auto key = json.find("serverKey"); key != json.end()) {
        // A value that is not a string and one that is not hexadecimal end in the same message. 64
        // digits give exactly the 32 bytes needed; a missing key leaves serverKey empty.
        const auto bytes = key->is_string() ? fromHex(key->get<std::string>()) : std::nullopt;
        if (!bytes || bytes->size() < 32) return Error("\"serverKey\" must be at least 64 hexadecimal digits");
        config.serverKey = *bytes;
    }
    if (const auto entry = json.find("limits"); entry != json.end()) {
        if (!entry->is_object()) return Error("\"limits\" must be an object");
        const Section section(*entry);
        const Section* limits = &section;
        RelayLimits& l = config.limits;
        // The list is built in full before the loop looks at it, so each limit has been looked up
        // by the time unknownKey() runs, and the error returned is the first in this order. A new
        // limit needs its line here, or its key is refused as unknown.
        for (auto error : {readLimit(*limits, "messageBytes", l.messageBytes, 256),
                           readLimit(*limits, "messagesPerSecond", l.messagesPerSecond, 1),
                           readLimit(*limits, "messageBurst", l.messageBurst, 1),
                           readLimit(*limits, "outgoingMessages", l.outgoingMessages, 16),
                           readLimit(*limits, "socketsPerRoom", l.socketsPerRoom, 2),
                           readLimit(*limits, "socketsPerAddress", l.socketsPerAddress, 1),
                           readLimit(*limits, "connectionsPerAddress", l.connectionsPerAddress, 1),
                           readLimit(*limits, "upgradesPerMinute", l.upgradesPerMinute, 1),
                           readLimit(*limits, "keptPerRoom", l.keptPerRoom, 1),
                           readLimit(*limits, "keptBytesPerRoom", l.keptBytesPerRoom, 4096),
                           readLimit(*limits, "keptBytesTotal", l.keptBytesTotal, 4096),
                           readLimit(*limits, "keptBytesShare", l.keptBytesShare, 256),
                           readLimit(*limits, "longestKeep", l.longestKeep, 1),
                           readLimit(*limits, "codeSeconds", l.codeSeconds, 10),
                           readLimit(*limits, "createsPerHour", l.createsPerHour, 1),
                           readLimit(*limits, "claimsPerMinute", l.claimsPerMinute, 1),
                           readLimit(*limits, "failedClaimsPerHour", l.failedClaimsPerHour, 1),
                           readLimit(*limits, "pongSeconds", l.pongSeconds, 1)}) {
            if (error) return *error;
        }
        if (auto unknown = section.unknownKey("under \"limits\"")) return *unknown;
    }
    if (auto unknown = json.unknownKey("in the configuration")) return *unknown;
    boost::system::error_code error;
    boost::asio::ip::make_address(config.address, error);
    if (error) return Error("\"listen\" must be an IP address");
    // Both or neither: secure() looks at the certificate alone, so a certificate without a key
    // would pass for a working TLS setup.
    if (config.certificate.empty() != config.key.empty()) {
        return Error("\"certificate\" and \"key\" go together");
    }
    if (!config.secure() && !isLoopback(config.address)) {
        return Error("Without a certificate the relay listens only on a loopback address");
    }
    // redis() gives nothing for a store it cannot read, so a mistyped Redis address is refused
    // here instead of falling back to memory when the store is made.
    if (config.store != "memory" && !config.redis()) {
        return Error("Unknown store \"" + config.store + "\" (known: memory, redis://host:port)");
    }
    return config;
}

platform::Result<RelayConfig> RelayConfig::load(const std::string& path) {
    std::ifstream file(path);
    if (!file) return Error("The configuration " + path + " cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    // The bound is 65536 bytes; a file of exactly that size is still parsed.
    if (text.str().size() > 64 * 1024) return Error("The configuration " + path + " is too long");
    return parse(text.str());
}

} // namespace fernlow::relay
