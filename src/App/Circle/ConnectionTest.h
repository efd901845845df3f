#pragma once

#include "App/Circle/CircleActions.h"
#include "Platform/HttpClient.h"
#include "Platform/RunLoop.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::app {

// One diagnosis of the shared pasture's live connection, reported as seven checks that each end passed, failed or
// unconfirmed, with a hint naming the likely cause and a notice line. A run probes the relay's health endpoint,
// asks the relay for the room's connection diagnostics, restarts or repairs the live link when asked, waits for the
// link to come up, and finally probes the partner and waits for the acknowledgements. It ends early, silently, when
// cancelled or when the hub's live link is replaced. Main thread only.
class ConnectionTest {
public:
    enum class Result { running, ok, fail, unknown };
    enum Check { internet, server, authentication, pairingStatus, protocol, partner, synchronization, checkCount };

    static constexpr double requestTimeout = 8;
    static constexpr double readyWait = 16;
    static constexpr double readyPoll = 0.15;
    static constexpr double probeWait = 10;
    static constexpr double probePoll = 0.1;

    // `http` defaults to the program's client.
    explicit ConnectionTest(CircleActions& hub = CircleActions::shared(), platform::HttpClient* http = nullptr);
    ~ConnectionTest();
    ConnectionTest(const ConnectionTest&) = delete;
    ConnectionTest& operator=(const ConnectionTest&) = delete;

    // Starts a run unless one is under way; with `reconnect` the hub repairs the link first.
    void run(bool reconnect);
    // Ends the current run; checks still being tested read as unconfirmed.
    void cancel();

    const std::vector<std::string>& labels() const { return labels_; }
    const std::vector<Result>& checks() const { return checks_; }
    bool running() const { return running_; }
    std::optional<long long> sockets() const { return sockets_; }
    const std::string& failureHint() const { return failureHint_; }
    const std::string& notice() const { return notice_; }
    void setNotice(std::string notice);
    bool details() const { return details_; }
    void setDetails(bool details);

    // Called after every change of what the page shows.
    std::function<void()> onChange;

private:
    void changed();
    void set(Check check, Result result);
    Result at(Check check) const { return checks_[check]; }
    bool current(int generation) const;
    bool sameLink() const;
    void end();
    void healthAnswered(platform::Result<platform::HttpResponse> reply);
    void diagnosticsAnswered(platform::Result<platform::HttpResponse> reply);
    void awaitReady();
    void readyWaitOver();
    void awaitProbe();
    void probeOver();
    void after(double seconds, std::function<void(ConnectionTest&)> step);
    platform::HttpClient& http() const;
    double uptime() const;

    CircleActions& hub_;
    platform::HttpClient* http_;
    std::vector<std::string> labels_;
    std::vector<Result> checks_;
    bool running_ = false;
    std::optional<long long> sockets_;
    std::string failureHint_;
    std::string notice_;
    bool details_ = false;

    int generation_ = 0;
    bool reconnect_ = false;
    std::shared_ptr<circle::LiveLink> link_;
    double deadline_ = 0;
    double probeStart_ = 0;
    platform::RunLoop::TimerId timer_ = platform::RunLoop::noTimer;
    std::shared_ptr<ConnectionTest*> ticket_;
};

// The word beside a check, and its one-character mark.
std::string title(ConnectionTest::Result result);
std::string mark(ConnectionTest::Result result);

} // namespace fernlow::app
