#pragma once

#include "LoopbackHttps.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace fernlow::testing {

// The pairing service as the program relies on it, for loopback tests: "create" registers a code for a secret and
// its room (409 when the code is taken), "claim" hands the secret of a live code to one claimer (404 otherwise).
// Every answer carries a fresh access ticket.
class PairingStandIn {
public:
    LoopbackHttpsServer::Reply answer(const platform::HttpRequest& request);

    // Codes that count as taken whatever is registered, to make the client draw again.
    void take(const std::string& code);
    std::size_t registered() const;

private:
    struct Entry {
        std::string secret;
        std::string room;
        bool used = false;
    };

    mutable std::mutex mutex_;
    std::map<std::string, Entry> codes_;
    std::set<std::string> taken_;
    int tickets_ = 0;
};

} // namespace fernlow::testing
