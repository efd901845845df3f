#pragma once

#include "Platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::relay {

// What the service holds every client to. The defaults fit groups of six people with a few computers each, whose
// links send a beacon every 15 s and at most 20 gesture moves a second.
struct RelayLimits {
    // Longest WebSocket message read; a longer one ends the socket. Also the longest text a member receives, so a
    // forwarded frame must leave room for the stamp in front of it.
    std::size_t messageBytes = 2048;
    double messagesPerSecond = 40; // sustained, per socket
    double messageBurst = 80;      // at once, per socket
    // A socket whose reader falls this many messages behind is closed rather than buffered without end.
    std::size_t outgoingMessages = 512;
    std::size_t socketsPerRoom = 24;
    std::size_t socketsPerAddress = 32;
    // Every TCP connection of an address, room sockets and HTTP exchanges (an exchange may live 10 s) together.
    std::size_t connectionsPerAddress = 64;
    int upgradesPerMinute = 60; // per client address
    std::size_t keptPerRoom = 64;
    std::size_t keptBytesPerRoom = 192 * 1024;
    std::size_t keptBytesTotal = 256 * 1024 * 1024;
    // The last eighth of keptBytesTotal goes only to rooms keeping at most this much, so that rooms filled to their
    // own bound cannot take keeping away from a newcomer's few small records.
    std::size_t keptBytesShare = 16 * 1024;
    double longestKeep = 2592000; // a longer keeping time is cut to this
    double codeSeconds = 300;     // how long a six-digit code can be claimed
    int createsPerHour = 30;      // codes registered, per client address
    int claimsPerMinute = 10;     // per client address
    int failedClaimsPerHour = 10; // per client address
    double pongSeconds = 15;      // the account relay's keep-alive word
};

// The service's configuration, read from a small JSON file:
// {"listen": "0.0.0.0", "port": 443, "certificate": "fullchain.pem", "key": "privkey.pem",
//  "serverKey": "<64 hexadecimal digits>", "store": "memory" or "redis://127.0.0.1:6379",
//  "threads": 4, "limits": {"socketsPerRoom": 24, ...}}
// Every key may be left out. Without a certificate the service speaks plain HTTP and WebSocket, which it allows
// only on a loopback address.
struct RelayConfig {
    std::string address = "127.0.0.1";
    std::uint16_t port = 8443; // 0: any free port
    std::string certificate;   // PEM file of the certificate chain
    std::string key;           // PEM file of its private key
    // The key tickets are signed with. Empty: a random key for this run, so tickets end with the process.
    std::vector<std::uint8_t> serverKey;
    // "memory", or "redis://host:port" for a store shared with other relay processes.
    std::string store = "memory";
    // Threads carrying the sockets' TLS, framing and writes; the rooms stay on the first of them, so every limit
    // is counted in one place.
    std::size_t threads = 1;
    static constexpr std::size_t mostThreads = 64;
    RelayLimits limits;

    bool secure() const { return !certificate.empty(); }
    struct RedisAddress {
        std::string host;
        int port = 6379;
    };
    // The Redis of a "redis://" store; none for "memory" (or a store that does not read).
    std::optional<RedisAddress> redis() const;

    static platform::Result<RelayConfig> parse(std::string_view json);
    static platform::Result<RelayConfig> load(const std::string& path);
    // 127.0.0.0/8 and ::1.
    static bool isLoopback(std::string_view address);
};

} // namespace fernlow::relay
