#pragma once

#include "Records/Uuid.h"
#include "Platform/HttpClient.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace fernlow::circle {

// The pairing service as the program reaches it: where its requests go, and how a live secret names its room.
// Requests of two operations may run at once; each holds nothing shared.
struct PairingService {
    using RoomOf = std::function<std::string(std::string_view liveSecret)>;

    // Seconds a request may take.
    static constexpr double timeout = 12;
    // Longest reply read; the service's replies are a few hundred bytes.
    static constexpr std::size_t replyLimit = 64 * 1024;
    // Requests repeated with a new code when the service says the code is taken, after the first.
    static constexpr int takenRepeats = 3;

    platform::HttpClient* http = nullptr;
    std::string url;
    RoomOf roomOf;

    // The program's service: the shared HTTP client and the pairing endpoint of the relay host setting.
    static PairingService standard(RoomOf roomOf);

    struct Answer {
        int status = 0;
        std::string body;
    };

    // POSTs the fields as a JSON object of strings; the answer of any status, or the transport's error.
    void post(const std::map<std::string, std::string>& fields,
              std::function<void(platform::Result<Answer>)> done) const;

    // The longest access ticket taken from the service; an empty one opens no room and is refused too.
    static constexpr std::size_t maxAccessLength = 4096;

    // The 200 reply's secret (a UUID) and access ticket.
    struct Reply {
        Uuid secret;
        std::string access;
    };
    static platform::Result<Reply> readReply(std::string_view body);

    struct Registered {
        std::string code;
        Reply reply;
    };
    using Fields = std::function<std::map<std::string, std::string>(const std::string& code)>;
    // Registers a new code: posts the fields made for each drawn code, drawing again when the service says the code
    // is taken (409), at most takenRepeats times. Any other status but 200 fails with Pairing::Failure.
    void registerCode(Fields fields, std::function<void(platform::Result<Registered>)> done) const;

    // A six-digit code, uniformly from 100000 to 999999.
    static std::string drawCode();
};

} // namespace fernlow::circle
