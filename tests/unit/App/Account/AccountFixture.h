/*
 * Builds a Commerce on fakes that a test can script and inspect. make() wires the scripted HTTP
 * client, the memory keychain and the recording callbacks into it; work then moves along when the
 * manual loop is run, as signedIn() and answer() do. The closures hold the fixture's own address,
 * so the session must not outlive the members they use.
 */
#pragma once

#include "App/Account/Commerce.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryKeychain.h"
#include "Platform/ScriptedHttpClient.h"
#include "SceneBase/AppLanguage.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::app::testing {

inline const std::string base = "https://fernlow.test";
inline const std::string token64 = std::string(64, 't');
inline const std::string roomSecret = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

inline std::string loginJson(const std::string& email = "ewe@example.org", std::optional<std::string> token = token64) {
    nlohmann::json json{{"email", email}, {"id", "acct-1"}};
    if (token) json["token"] = *token;
    return json.dump();
}

// Without joined the reply has no pair at all, which differs from a pair whose joined is false.
// The default now is 1000 times the 1.7e9 that SetUp gives the wall clock: the same moment in
// milliseconds.
inline std::string accessJson(std::optional<bool> joined, double now = 1.7e12) {
    nlohmann::json json{{"now", now}};
    if (joined) json["pair"] = {{"secret", roomSecret}, {"access", "ticket"}, {"host", true}, {"joined", *joined}};
    return json.dump();
}

// An account session on virtual time, over a scripted service, a key store in memory and a browser that records.
class AccountFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RunLoop::setMain(&loop);
        loop.setWallClock(1.7e9);
    }
    void TearDown() override {
        // The session goes first, while the loop is still the main one; left to member destruction
        // it would outlive switched and accepted, which its callbacks write to.
        commerce.reset();
        platform::RunLoop::setMain(nullptr);
    }

    // A second call replaces the session and leaves earlier references dangling, while the
    // keychain and the recorded requests carry over.
    Commerce& make(bool previewOnly = false) {
        Commerce::Services services;
        services.http = &http;
        services.base = [] { return base; };
        services.launchBrowser = [this](const std::string& url) {
            opened.push_back(url);
            // Read at call time, so a test may change browserOpens after make().
            return browserOpens;
        };
        services.readLogin = [this](std::function<void(std::optional<std::string>)> done) {
            keychain.readAsync(item(), [done = std::move(done)](platform::Result<std::optional<std::string>> read) {
                // A failed read and a missing login both arrive as nullopt.
                done(read ? read.value() : std::nullopt);
            });
        };
        services.saveLogin = [this](const std::optional<std::string>& bytes, std::function<void(bool)> done) {
            auto report = [done = std::move(done)](platform::Result<void> result) {
                if (done) done(result.ok());
            };
            // No bytes means the stored login is to be removed.
            if (bytes) keychain.writeAsync(item(), *bytes, std::move(report));
            else keychain.removeAsync(item(), std::move(report));
        };
        services.previewOnly = previewOnly;
        commerce = std::make_unique<Commerce>(std::move(services));
        commerce->changed = [this] { ++changes; };
        commerce->switchAccount = [this](const std::optional<std::string>& id) { switched.push_back(id); };
        commerce->acceptAccess = [this](const std::optional<AccessSnapshot::Room>& room) { accepted.push_back(room); };
        return *commerce;
    }

    // Signed in through a restored login, with its first sync answered.
    Commerce& signedIn(std::optional<bool> joined = std::nullopt) {
        keychain.put(item(), loginJson());
        Commerce& session = make();
        session.start();
        // Queued before the loop runs, so that the sync finds its reply there.
        http.enqueue(200, accessJson(joined));
        loop.runPending();
        return session;
    }

    static platform::KeychainItem item() { return Commerce::deviceLoginItem(base); }

    // The JSON body of the request at index i.
    nlohmann::json body(std::size_t i) const { return nlohmann::json::parse(http.requests().at(i).body); }
    std::string endpoint(std::size_t i) const {
        const std::string& url = http.requests().at(i).url;
        // Drops the base, leaving a path such as /auth/code/.
        return url.substr(base.size());
    }
    std::size_t sent() const { return http.requests().size(); }

    bool answer(int status, std::string reply = {}) {
        platform::HttpResponse response;
        response.status = status;
        response.body = std::move(reply);
        const bool waited = http.answer(response);
        loop.runPending();
        return waited;
    }

    scene::AppLanguage::Override english{"en"};
    platform::ManualRunLoop loop;
    platform::ScriptedHttpClient http;
    platform::MemoryKeychain keychain;
    std::vector<std::string> opened;
    bool browserOpens = true;
    std::unique_ptr<Commerce> commerce;
    int changes = 0;
    // A nullopt entry is a call made with no account; an empty vector means no call came.
    std::vector<std::optional<std::string>> switched;
    std::vector<std::optional<AccessSnapshot::Room>> accepted;
};

} // namespace fernlow::app::testing
