#include "App/Circle/ConnectionTest.h"

#include "Circle/Relay/RelayHost.h"
#include "SceneBase/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace fernlow::app {

using scene::L;

std::string title(ConnectionTest::Result result) {
    switch (result) {
    case ConnectionTest::Result::running: return L("检测中", "Testing");
    case ConnectionTest::Result::ok: return L("正常", "Passed");
    case ConnectionTest::Result::fail: return L("异常", "Failed");
    case ConnectionTest::Result::unknown: return L("暂时无法确认", "Unconfirmed");
    }
    return {};
}

std::string mark(ConnectionTest::Result result) {
    switch (result) {
    case ConnectionTest::Result::running: return "…";
    case ConnectionTest::Result::ok: return "✓";
    case ConnectionTest::Result::fail: return "!";
    case ConnectionTest::Result::unknown: return "?";
    }
    return {};
}

ConnectionTest::ConnectionTest(CircleActions& hub, platform::HttpClient* http)
    : hub_(hub), http_(http), ticket_(std::make_shared<ConnectionTest*>(this)) {
    labels_ = {L("互联网连接", "Internet connection"),  L("服务器连接", "Server connection"),
               L("身份验证", "Authentication"),        L("配对状态", "Pairing status"),
               L("协议兼容性", "Protocol compatibility"), L("伙伴在线状态", "Partner availability"),
               L("互动同步", "Interaction synchronization")};
}

ConnectionTest::~ConnectionTest() {
    if (platform::RunLoop::hasMain()) platform::RunLoop::main().cancel(timer_);
}

platform::HttpClient& ConnectionTest::http() const { return http_ ? *http_ : platform::HttpClient::shared(); }

double ConnectionTest::uptime() const { return platform::RunLoop::main().clock().uptime(); }

void ConnectionTest::changed() {
    if (onChange) onChange();
}

void ConnectionTest::set(Check check, Result result) {
    checks_[check] = result;
    changed();
}

void ConnectionTest::setNotice(std::string notice) {
    notice_ = std::move(notice);
    changed();
}

void ConnectionTest::setDetails(bool details) {
    details_ = details;
    changed();
}

bool ConnectionTest::current(int generation) const { return running_ && generation == generation_; }

bool ConnectionTest::sameLink() const { return hub_.live() == link_; }

void ConnectionTest::after(double seconds, std::function<void(ConnectionTest&)> step) {
    std::weak_ptr<ConnectionTest*> weak = ticket_;
    const int generation = generation_;
    timer_ = platform::RunLoop::main().after(seconds, [weak, generation, step = std::move(step)] {
        auto self = weak.lock();
        if (!self || !(*self)->current(generation)) return;
        (*self)->timer_ = platform::RunLoop::noTimer;
        step(**self);
    });
}

void ConnectionTest::run(bool reconnect) {
    if (running_) return;
    if (reconnect) hub_.repairLink();
    running_ = true;
    ++generation_;
    reconnect_ = reconnect;
    sockets_.reset();
    notice_.clear();
    failureHint_.clear();
    checks_.assign(checkCount, Result::running);
    changed();

    link_ = hub_.live();
    platform::HttpRequest request;
    request.url = link_ ? link_->healthURL() : circle::RelayHost::base() + "/health";
    request.timeout = requestTimeout;
    request.responseLimit = 64 * 1024;
    std::weak_ptr<ConnectionTest*> weak = ticket_;
    const int generation = generation_;
    http().send(std::move(request), [weak, generation](platform::Result<platform::HttpResponse> reply) {
        auto self = weak.lock();
        if (self && (*self)->current(generation)) (*self)->healthAnswered(std::move(reply));
    });
}

void ConnectionTest::cancel() {
    if (!running_) return;
    end();
}

void ConnectionTest::end() {
    if (platform::RunLoop::hasMain()) platform::RunLoop::main().cancel(timer_);
    timer_ = platform::RunLoop::noTimer;
    ++generation_;
    for (Result& result : checks_)
        if (result == Result::running) result = Result::unknown;
    running_ = false;
    link_.reset();
    changed();
}

void ConnectionTest::healthAnswered(platform::Result<platform::HttpResponse> reply) {
    if (!reply) {
        const std::error_code code = reply.error().code;
        if (code.category() == platform::httpCategory()) {
            if (code == platform::HttpFailure::cannotFindHost)
                failureHint_ = L("域名解析失败，请检查 DNS 或代理。", "DNS lookup failed. Check DNS or proxy settings.");
            else if (code == platform::HttpFailure::timedOut)
                failureHint_ = L("中继请求超时，请切换网络重试。", "Relay timed out. Try another network.");
            else
                failureHint_ = L("未收到健康检查响应，请检查网络与 VPN。", "No health response. Check network and VPN.");
        }
    }
    if (!sameLink()) return end();

    const bool answered = reply.ok();
    const int status = answered ? reply.value().status : 0;
    const bool healthy = answered && status == 200 && reply.value().body.rfind("wendle-live-v2", 0) == 0;
    if (answered && status != 200)
        failureHint_ = "HTTP " + std::to_string(status) + " " +
                       L("健康检查不可用，请重试或向开发者报告。", "Health check unavailable. Retry or report this code.");

    const bool ready = link_ && link_->ready();
    const std::optional<bool> offline = hub_.pathOffline();
    checks_[internet] = healthy || ready ? Result::ok : offline.value_or(false) ? Result::fail : Result::unknown;
    checks_[server] = healthy || ready ? Result::ok : answered && status == 404 ? Result::unknown : Result::fail;
    if (checks_[server] == Result::fail && failureHint_.empty())
        failureHint_ = L("未识别中继响应，请检查网络登录页面。", "Unexpected relay response. Check for a network sign-in page.");
    if (hub_.invalidRecord() || hub_.mode() == CircleActions::Mode::off) checks_[pairingStatus] = Result::fail;
    changed();
    if (!link_) return end();

    const circle::LiveLink::DiagnosticRequest diagnostic = link_->diagnosticRequest();
    platform::HttpRequest request;
    request.url = diagnostic.url;
    request.timeout = diagnostic.timeout;
    request.responseLimit = 64 * 1024;
    for (const auto& [name, value] : diagnostic.headers) request.headers.push_back({name, value});
    std::weak_ptr<ConnectionTest*> weak = ticket_;
    const int generation = generation_;
    http().send(std::move(request), [weak, generation](platform::Result<platform::HttpResponse> answer) {
        auto self = weak.lock();
        if (self && (*self)->current(generation)) (*self)->diagnosticsAnswered(std::move(answer));
    });
}

void ConnectionTest::diagnosticsAnswered(platform::Result<platform::HttpResponse> reply) {
    if (reply) {
        if (!sameLink()) return end();
        const platform::HttpResponse& answer = reply.value();
        const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
        if (answer.status == 401 && body.is_object()) {
            bool texts = true;
            for (const auto& item : body.items()) texts = texts && item.value().is_string();
            auto error = body.find("error");
            if (texts && error != body.end() && *error == "invalid_ticket") {
                checks_[internet] = Result::ok;
                checks_[server] = Result::ok;
                checks_[authentication] = Result::fail;
                link_->history().log(circle::LinkHistory::Event::failure, circle::LinkIssue::auth);
                return end();
            }
        } else if (answer.status == 200 && body.is_object()) {
            auto authenticated = body.find("authenticated");
            auto sockets = body.find("sockets");
            if (authenticated != body.end() && authenticated->is_boolean() && sockets != body.end() &&
                sockets->is_number_integer() && authenticated->get<bool>()) {
                checks_[internet] = Result::ok;
                checks_[server] = Result::ok;
                checks_[authentication] = Result::ok;
                sockets_ = sockets->get<long long>();
                failureHint_.clear();
                changed();
            }
        }
    }
    if (!sameLink()) return end();
    if (!link_->ready() && at(server) == Result::ok && !reconnect_) link_->restart();
    deadline_ = uptime() + readyWait;
    awaitReady();
}

void ConnectionTest::awaitReady() {
    if (!link_->ready() && uptime() < deadline_ && sameLink() && at(internet) != Result::fail) {
        after(readyPoll, [](ConnectionTest& test) { test.awaitReady(); });
        return;
    }
    readyWaitOver();
}

void ConnectionTest::readyWaitOver() {
    if (!sameLink()) return end();
    if (!link_->ready()) {
        if (link_->fault() == circle::LinkIssue::auth) checks_[authentication] = Result::fail;
        if (at(server) == Result::ok)
            notice_ = L("服务器可达，实时通道尚未就绪。请重连并检查代理的 WebSocket 支持。",
                        "Server reachable. Reconnect and check your proxy’s WebSocket support.");
        return end();
    }
    checks_[internet] = Result::ok;
    checks_[server] = Result::ok;
    checks_[authentication] = Result::ok;
    failureHint_.clear();
    changed();
    probeStart_ = platform::RunLoop::main().clock().now();
    link_->probe();
    deadline_ = uptime() + probeWait;
    awaitProbe();
}

void ConnectionTest::awaitProbe() {
    if (link_->ready() && (link_->peers().empty() || link_->waiting()) && uptime() < deadline_) {
        after(probePoll, [](ConnectionTest& test) { test.awaitProbe(); });
        return;
    }
    probeOver();
}

void ConnectionTest::probeOver() {
    if (!sameLink() || !link_->ready()) return end();
    if (!link_->peers().empty()) {
        checks_[pairingStatus] = Result::ok;
        checks_[partner] = Result::ok;
        checks_[protocol] = link_->usablePeers().empty() ? Result::fail : Result::ok;
        if (!link_->missed().empty()) checks_[synchronization] = Result::fail;
        else if (link_->confirmed().empty() || link_->waiting()) checks_[synchronization] = Result::unknown;
        else if (link_->history().synced.value_or(-HUGE_VAL) < probeStart_) checks_[synchronization] = Result::unknown;
        else checks_[synchronization] = Result::ok;
    } else if (sockets_ == 1) {
        checks_[partner] = Result::fail;
        failureHint_ = L("查询时房间只有一个连接。请伙伴唤醒电脑，核对双方 ID。",
                         "Only one socket at check time. Wake the other computer and compare IDs.");
    } else if (sockets_ && *sockets_ >= 2) {
        failureHint_ = L("房间里有其他连接，但没有收到可验证的伙伴消息。请双方重新同步。",
                         "Other sockets present but no verified partner message. Reconnect both devices.");
    }
    end();
}

} // namespace fernlow::app
