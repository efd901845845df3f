#pragma once

#include "Circle/Relay/RelayLink.h"
#include "Circle/Touch/TouchThread.h"
#include "Platform/ManualRunLoop.h"
#include "SceneBase/AppLanguage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace fernlow::circle::testing {

// A main loop on virtual time, installed while the fixture lives, with English texts.
class RelayFixture : public ::testing::Test {
protected:
    RelayFixture() : loop(1'800'000'000) { platform::RunLoop::setMain(&loop); }
    ~RelayFixture() override { platform::RunLoop::setMain(nullptr); }

    double now() const { return loop.clock().now(); }

    platform::ManualRunLoop loop;
    scene::AppLanguage::Override english{"en"};
};

// A link that records what the store hands it.
class RecordingLink : public RelayLink {
public:
    struct Post {
        std::string record;
        std::optional<std::string> key;
        std::int64_t seconds = 0;
    };

    bool ready() const override { return isReady; }
    bool post(std::string_view record, const std::optional<std::string>& key, std::int64_t seconds) override {
        posts.push_back({std::string(record), key, seconds});
        return accepts;
    }
    bool drop(const std::string& key) override {
        drops.push_back(key);
        return true;
    }

    bool isReady = true;
    bool accepts = true;
    std::vector<Post> posts;
    std::vector<std::string> drops;
};

// A thread's wire form with the given touches (id, at) and receipts (id, at).
inline nlohmann::json threadWire(const std::string& from, const std::string& to,
                                 const std::vector<std::pair<std::string, std::int64_t>>& touches = {},
                                 const std::vector<std::pair<std::string, std::int64_t>>& receipts = {}) {
    nlohmann::json t = nlohmann::json::array();
    for (const auto& [id, at] : touches) t.push_back({{"i", id}, {"a", at}});
    nlohmann::json k = nlohmann::json::array();
    for (const auto& [id, at] : receipts) k.push_back({{"i", id}, {"s", 2}, {"a", at}});
    return {{"v", 1}, {"f", from}, {"o", to}, {"t", t}, {"k", k}};
}

// The same thread as the stores take it.
inline TouchThread touchThread(const std::string& from, const std::string& to,
                               const std::vector<std::pair<std::string, std::int64_t>>& touches = {},
                               const std::vector<std::pair<std::string, std::int64_t>>& receipts = {}) {
    return TouchThread::fromWireJson(threadWire(from, to, touches, receipts)).value();
}

} // namespace fernlow::circle::testing
