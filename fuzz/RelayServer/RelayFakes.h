#pragma once

#include "RelayServer/RoomMember.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fernlow::fuzz {

// A room socket as the relay's hub sees it: what it was sent and how it was closed.
struct RecordingMember : relay::RoomMember {
    std::vector<std::string> texts;
    std::optional<std::pair<int, std::string>> closed;
    bool deliveredAfterClose = false;

    void deliver(const std::string& text) override {
        if (closed) deliveredAfterClose = true;
        texts.push_back(text);
    }
    void close(int code, std::string_view reason) override { closed = {code, std::string(reason)}; }
};

// The input cut at its newlines.
inline std::vector<std::string_view> lines(std::string_view all) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at <= all.size()) {
        const std::size_t end = std::min(all.find('\n', at), all.size());
        out.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

} // namespace fernlow::fuzz
