/*
 * Keeps the one signed-in account and runs its traffic with the accounts service: mailed codes,
 * the browser hand-off, access requests and invitations. Replies arrive later, so each callback
 * holds a weak handle to the session, and most also compare a counter: revision_ for a change of
 * account, webGeneration_ for a newer hand-off. Access requests pass one at a time through a
 * queue, and tick() arms the timer for the next sync. State is changed first and then published to
 * the observers, and a busy flag keeps user operations from overlapping.
 */
#include "App/Account/Commerce.h"

#include "App/Account/AccountChallenge.h"
#include "App/Account/AccountEmail.h"
#include "App/Circle/CircleActions.h"
#include "App/Circle/CircleHub.h"
#include "Circle/Relay/Pairing.h"
#include "Circle/Relay/RelayHost.h"
#include "Platform/Log.h"
#include "Platform/Secret/SecretServiceKeychain.h"
#include "Platform/SystemEvents.h"
#include "SceneBase/AppLanguage.h"
#include "SceneBase/Text.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

using circle::Pairing;
using platform::Error;
using platform::Result;
using scene::L;

namespace {

constexpr std::string_view category = "account";

// Gives an abandoned reply its own error category, so callers can tell it from a network or
// service failure without comparing text.
class CancelledCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "account-cancelled"; }
    std::string message(int) const override { return "the signed-in account changed meanwhile"; }
};

const std::error_category& cancelledCategory() {
    // Error categories are compared by address, so there must be a single instance for
    // isCancelled() to recognise what cancelled() made.
    static const CancelledCategory value;
    return value;
}

// Empty when the error carries no service status, as with a failed connection. Callers then take
// their general branch.
std::optional<int> statusOf(const Error& error) {
    if (auto failure = Pairing::Failure::from(error)) return failure->status;
    return std::nullopt;
}

std::string hostOf(const std::string& base) {
    std::string host = base;
    if (auto scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
    if (auto colon = host.find(':'); colon != std::string::npos) host.erase(colon);
    if (auto slash = host.find('/'); slash != std::string::npos) host.erase(slash);
    return host;
}

// The character passes as unsigned because std::tolower is undefined for negative values, which
// bytes above 127 can be where char is signed.
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The key store of the program: the installed one, else the Secret Service with its private-file stand-in.
platform::Keychain& keychain() {
    if (platform::Keychain::hasShared()) return platform::Keychain::shared();
    // The store is never deleted, so a late call during shutdown still finds it.
    static platform::SecretServiceKeychain* store = new platform::SecretServiceKeychain();
    return *store;
}

// An error without a status becomes -1 and falls to the general text, as does any status not
// listed.
std::string signInNotice(const Error& error) {
    switch (statusOf(error).value_or(-1)) {
    case 401: return L("验证码错误或已过期，请使用最新邮件中的验证码。", "Invalid or expired code. Use the latest email.");
    case 403: return L("当前无法验证，请检查邮箱后重试。", "Unable to verify. Check your email address.");
    case 429: return L("请在上次发送 60 秒后重试。", "Wait 60 seconds between requests.");
    case 502: return L("邮件发送失败，请稍后重试。", "Email delivery failed. Try again shortly.");
    default: return L("请检查邮箱地址和网络连接。", "Check your email address and network connection.");
    }
}

} // namespace

platform::Error Commerce::cancelled() {
    return Error("The signed-in account changed meanwhile", std::error_code(1, cancelledCategory()));
}

bool Commerce::isCancelled(const platform::Error& error) { return error.code.category() == cancelledCategory(); }

// The key is made of the program's name and the service's host, so sign-ins at different hosts are
// kept apart. The port and path do not count.
platform::KeychainItem Commerce::deviceLoginItem(const std::string& base) {
    std::string bundle = FERNLOW_BUNDLE_ID;
    if (bundle.empty()) bundle = "app.wendle.wallpaper";
    return {bundle + ".desktop.v1", hostOf(base)};
}

// Made on first use and never destroyed, which is what lets the callbacks below hold plain
// pointers and references to it. Making it doesn't start it: nothing is read from the key store
// until start().
Commerce& Commerce::shared() {
    static Commerce* session = [] {
        Services services;
        services.base = [] { return circle::RelayHost::accounts(); };
        services.launchBrowser = [](const std::string& url) {
            const QUrl page(QString::fromStdString(url), QUrl::StrictMode);
            // Anything but a valid https address yields false without reaching the desktop, and a
            // failure to open yields false as well. Callers can treat both as "no browser opened".
            return page.isValid() && page.scheme() == QLatin1String("https") && QDesktopServices::openUrl(page);
        };
        services.readLogin = [](std::function<void(std::optional<std::string>)> done) {
            keychain().readAsync(deviceLoginItem(circle::RelayHost::accounts()),
                                 [done = std::move(done)](Result<std::optional<std::string>> read) {
                                     if (!read) {
                                         platform::logInfo(category, "The saved sign-in cannot be read without asking: " +
                                                                         read.error().message);
                                         // A failed read is reported like an empty store, so the
                                         // session just stays signed out.
                                         done(std::nullopt);
                                         return;
                                     }
                                     done(read.value());
                                 });
        };
        services.saveLogin = [](const std::optional<std::string>& bytes, std::function<void(bool)> done) {
            const platform::KeychainItem item = deviceLoginItem(circle::RelayHost::accounts());
            // An empty value removes the item, any other replaces it, and both end in this report.
            // The callback may be null, as it is when a session is cleared.
            auto report = [done = std::move(done)](Result<void> result) {
                if (!result) platform::logWarning(category, "The saved sign-in was not updated: " + result.error().message);
                if (done) done(result.ok());
            };
            if (bytes) keychain().writeAsync(item, *bytes, std::move(report));
            else keychain().removeAsync(item, std::move(report));
        };
        services.observeActivation = [](Commerce& commerce) {
            // The cast gives null for a program without a graphical application, and then there is
            // no activation to follow.
            auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
            if (!application) return;
            QObject::connect(application, &QGuiApplication::applicationStateChanged, application,
                             [&commerce](Qt::ApplicationState state) {
                                 if (state == Qt::ApplicationActive) commerce.didBecomeActive();
                             });
        };
        auto* made = new Commerce(std::move(services));
        // Until the hub keeps account-managed pairs itself, both reach it as a change of access.
        made->switchAccount = [](const std::optional<std::string>&) { CircleHub::shared().accessChanged(); };
        made->acceptAccess = [](const std::optional<AccessSnapshot::Room>&) { CircleHub::shared().accessChanged(); };
        // The pasture's menus read this session as it is, wired or not.
        CircleActions& actions = CircleActions::shared();
        actions.signedIn = [made] { return made->enabled(); };
        actions.accountBusy = [made] { return made->busy(); };
        actions.account = [made] { return made->account(); };
        return made;
    }();
    return *session;
}

Commerce::Commerce(Services services)
    : services_(std::move(services)),
      client_(services_.http, [base = services_.base] { return base ? base() : circle::RelayHost::accounts(); }),
      self_(std::make_shared<Commerce*>(this)) {
    // With a default in place, later code can call services_.base() without testing it.
    if (!services_.base) services_.base = [] { return circle::RelayHost::accounts(); };
}

Commerce::~Commerce() {
    // Dropped before anything else, so that callbacks still waiting in timers, posts or replies
    // find their weak handle expired and do nothing to the session.
    self_.reset();
    if (platform::RunLoop::hasMain()) {
        if (timer_ != platform::RunLoop::noTimer) loop().cancel(timer_);
        if (webTimer_ != platform::RunLoop::noTimer) loop().cancel(webTimer_);
    }
}

// The handle shares ownership of a pointer to the session, not of the session. A successful lock
// shows that the session exists at that moment but doesn't prolong its life.
std::function<void()> Commerce::weakly(std::function<void(Commerce&)> call) const {
    return [weak = std::weak_ptr<Commerce*>(self_), call = std::move(call)] {
        if (auto self = weak.lock()) call(**self);
    };
}

// Published state --------------------------------------------------------------------------------------------------

int Commerce::addObserver(std::function<void()> observer) {
    // Numbers count upwards and are not handed out again, so a late removal cannot hit a newer
    // observer.
    observers_[nextObserver_] = std::move(observer);
    return nextObserver_++;
}

void Commerce::removeObserver(int id) { observers_.erase(id); }

// Works from a list of numbers taken beforehand and looks each one up again. One removed during
// the round is skipped, and one added during it waits for the next publish.
void Commerce::publish() {
    // An observer may remove itself or another while it runs.
    std::vector<int> ids;
    for (const auto& [id, observer] : observers_) ids.push_back(id);
    for (int id : ids) {
        auto found = observers_.find(id);
        if (found != observers_.end() && found->second) {
            // The copy keeps the function alive while it runs, even if it removes its own entry.
            auto observer = found->second;
            observer();
        }
    }
}

void Commerce::callChanged() {
    if (changed) changed();
}

// Publishes even when the value is unchanged, unlike the setters for the notice, the offline mark,
// the account and the address.
void Commerce::setBusy(bool busy) {
    busy_ = busy;
    publish();
    if (onBusyChange) onBusyChange();
}

void Commerce::setNotice(std::string notice) {
    if (notice_ == notice) return;
    notice_ = std::move(notice);
    publish();
}

void Commerce::setOffline(bool offline) {
    if (offline_ == offline) return;
    offline_ = offline;
    publish();
}

void Commerce::setAccount(std::optional<std::string> account) {
    if (account_ == account) return;
    account_ = std::move(account);
    publish();
}

void Commerce::setSentTo(std::optional<std::string> sentTo) {
    if (sentTo_ == sentTo) return;
    sentTo_ = std::move(sentTo);
    publish();
}

// Publishes without comparing. runRequest() relies on that to announce the offline mark it has
// just cleared directly.
void Commerce::setLatestAccess(std::optional<AccessSnapshot> access) {
    latestAccess_ = std::move(access);
    publish();
}

std::optional<double> Commerce::timerInterval() const {
    if (timer_ == platform::RunLoop::noTimer) return std::nullopt;
    return timerInterval_;
}

// Start, wake, activation ------------------------------------------------------------------------------------------

void Commerce::start() {
    // A second start would read the key store again and observe activation twice. A preview skips
    // the stored sign-in but still follows activation.
    if (started_) return;
    started_ = true;
    if (!services_.previewOnly) restore();
    if (services_.observeActivation) services_.observeActivation(*this);
}

void Commerce::restore() {
    if (!services_.readLogin) return;
    // The read may end much later, so the counter is noted now. If it was 3 and the user signs in
    // meanwhile, activate() makes it 4 and the stored login is dropped.
    const int revision = revision_;
    services_.readLogin([weak = std::weak_ptr<Commerce*>(self_), revision](std::optional<std::string> bytes) {
        auto self = weak.lock();
        if (!self) return;
        Commerce& commerce = **self;
        // A sign-in or sign-out that happened while the key store took its time has the last word.
        if (!bytes || commerce.revision_ != revision) return;
        // An unusable item stays where it is: a later sign-in replaces it.
        Result<Login> saved = Login::decode(*bytes);
        if (!saved || !saved.value().hasFullToken()) {
            platform::logInfo(category, "The saved sign-in is not usable; starting signed out");
            return;
        }
        // Uses activate() rather than completeLogin(), as the login came from the key store and
        // needn't be written back. The refresh waits for a later turn of the loop.
        commerce.activate(saved.value());
        commerce.loop().post(commerce.weakly([](Commerce& again) { again.refresh(); }));
    });
}

void Commerce::didWake() {
    // Re-arming first means that the interval is chosen anew from the current time, so a pairing
    // watch that ran out during sleep no longer shortens it.
    tick();
    refresh();
}

void Commerce::didBecomeActive() { refresh(); }

void Commerce::observe(platform::SystemEvents& events) {
    events.observe([weak = std::weak_ptr<Commerce*>(self_)](platform::SystemEvents::Event event) {
        if (event != platform::SystemEvents::Event::wake) return;
        // The handle is tested here and again in the posted call, because the session may go away
        // between the two.
        if (auto self = weak.lock()) (*self)->loop().post([weak] {
                if (auto again = weak.lock()) (*again)->didWake();
            });
    });
}

// Session ----------------------------------------------------------------------------------------------------------

void Commerce::post(std::string_view endpoint, const AccountClient::Body& body,
                    const std::optional<std::string>& token, AccountClient::Done done) {
    // A token given by the caller wins over the session's own. signOut() needs this, since its
    // login is already cleared when it posts.
    std::optional<std::string> bearer = token;
    if (!bearer && login_ && login_->token) bearer = login_->token;
    if (!services_.http && !platform::HttpClient::hasShared()) {
        // A program without its network (a test of the shell) answers as an unreachable service would.
        loop().post([done = std::move(done)] { done(platform::httpError(platform::HttpFailure::cannotConnect)); });
        return;
    }
    client_.post(endpoint, body, bearer, std::move(done));
}

// Sets the fields directly and publishes once, so observers don't see an account next to a
// leftover code address. Raising the counter makes replies meant for the previous state
// recognisable as stale. The hub is told after the observers.
void Commerce::activate(const Login& login) {
    login_ = login;
    sentTo_ = std::nullopt;
    codeSentAt_ = std::nullopt;
    ++revision_;
    enabled_ = true;
    account_ = login.email;
    publish();
    if (switchAccount) switchAccount(login.id);
    callChanged();
}

void Commerce::completeLogin(const Login& login, std::function<void()> done) {
    activate(login);
    // Cleared before saving starts, so that the warning about an unsaved login, however early it
    // comes, isn't wiped.
    setNotice("");
    if (!services_.previewOnly) {
        auto unsaved = weakly([](Commerce& self) {
            self.setNotice(L("仅本次登录有效，未能保存到密钥环。",
                             "Signed in for this session only. Couldn’t save to the keyring."));
        });
        if (login.token && services_.saveLogin) {
            // The notice is for this login only: a later sign-in or sign-out makes it moot.
            services_.saveLogin(login.encode(), [weak = std::weak_ptr<Commerce*>(self_), revision = revision_,
                                                 unsaved](bool saved) {
                auto self = weak.lock();
                if (!saved && self && (*self)->revision_ == revision) unsaved();
            });
        } else {
            // A login without a token cannot be restored later, so nothing is written and the user
            // is told at once.
            unsaved();
        }
    }
    // The caller normally hears back when the first sync has ended, whether it worked or not. If
    // another access request is still running, it hears at once.
    refresh(std::move(done));
}

// Forgets the account on this device without asking the service. The counter goes up first, so
// replies in flight are dropped. The notice is wiped too, so a caller with something to say must
// set it afterwards. The busy flag is left to the caller.
void Commerce::clearSession() {
    ++revision_;
    cancelWebLogin();
    pairingWatch_ = std::nullopt;
    if (!services_.previewOnly && services_.saveLogin) services_.saveLogin(std::nullopt, nullptr);
    login_ = std::nullopt;
    account_ = std::nullopt;
    sentTo_ = std::nullopt;
    codeSentAt_ = std::nullopt;
    notice_.clear();
    offline_ = false;
    // The member is reset in the same step as the cancel, so a stale timer number cannot be
    // cancelled twice.
    if (timer_ != platform::RunLoop::noTimer) loop().cancel(std::exchange(timer_, platform::RunLoop::noTimer));
    latestAccess_ = std::nullopt;
    enabled_ = false;
    publish();
    if (switchAccount) switchAccount(std::nullopt);
    callChanged();
}

void Commerce::signOut(std::function<void()> done) {
    if (busy_) {
        if (done) done();
        return;
    }
    setBusy(true);
    // Copied before clearSession() forgets it; the logout call below needs it to name the session
    // being ended.
    std::optional<std::string> token = login_ ? login_->token : std::nullopt;
    clearSession();
    // The reply, and any failure, change nothing: the device is signed out already. The client keeps no cookies or
    // cache, so there is nothing of the session to reset after it.
    post("logout", {}, token, [weak = std::weak_ptr<Commerce*>(self_), done = std::move(done)](Result<std::string>) {
        if (auto self = weak.lock()) (*self)->setBusy(false);
        if (done) done();
    });
}

// Calls that come while a request is running are merged into one later sync, and their callbacks
// run at once, before that sync. Code that needs fresh data can't rely on the callback alone.
void Commerce::refresh(std::function<void()> done) {
    if (!login_) {
        if (done) done();
        return;
    }
    if (syncing_) {
        pendingRefresh_ = true;
        if (done) done();
        return;
    }
    request("sync", std::nullopt, std::nullopt,
            [weak = std::weak_ptr<Commerce*>(self_), done = std::move(done)](Result<AccessSnapshot> result) {
                // A refused token has already cleared login_ by now, so only a link failure with
                // the account still present marks the session offline and shortens the next wait.
                auto self = weak.lock();
                // A reply dropped because the account changed says nothing about the new account's link.
                if (self && !result && (*self)->login_ && !isCancelled(result.error())) {
                    (*self)->setOffline(true);
                    (*self)->tick();
                }
                if (done) done();
            });
}

// Replaces the running timer rather than adding one, so it can be called whenever something
// affecting the interval changes. Signed out, it just stops the timer and reports the change.
void Commerce::tick() {
    if (timer_ != platform::RunLoop::noTimer) loop().cancel(std::exchange(timer_, platform::RunLoop::noTimer));
    callChanged();
    if (!login_) return;
    // Seconds until the next sync. Offline it is 30, and with no pairing expected 300. While a
    // pairing is awaited, it is 5 with more than 600 seconds of the watch left and 30 after that:
    // 900 seconds left gives 5, 400 gives 30.
    double interval = offline_ ? 30 : 300;
    const double now = loop().clock().now();
    if (!offline_ && pairingWatch_ && *pairingWatch_ > now)
        interval = std::min(interval, *pairingWatch_ - now > 600 ? 5.0 : 30.0);
    timerInterval_ = interval;
    timer_ = loop().after(interval, weakly([](Commerce& self) {
        // This timer has fired, so its number is cleared before tick() could cancel it. The next
        // one is armed before the sync is sent, so polling goes on even if no reply comes.
        self.timer_ = platform::RunLoop::noTimer;
        self.tick();
        self.refresh();
    }));
}

// Access requests --------------------------------------------------------------------------------------------------

void Commerce::request(const std::string& action, const std::optional<std::string>& code,
                       const std::optional<circle::Uuid>& secret,
                       std::function<void(Result<AccessSnapshot>)> done) {
    // Noted when the request is made, not when its turn comes, so one that waited through a change
    // of account is refused instead of being sent for the new one.
    const int noted = revision_;
    auto run = [this, action, code, secret, noted, done = std::move(done)]() mutable {
        runRequest(std::move(action), std::move(code), std::move(secret), noted, std::move(done));
    };
    if (syncing_) {
        // The waiting call holds a plain this; releaseRequest() checks that the session still
        // exists before running it.
        requests_.push_back(std::move(run));
        return;
    }
    syncing_ = true;
    run();
}

void Commerce::runRequest(std::string action, std::optional<std::string> code, std::optional<circle::Uuid> secret,
                          int noted, std::function<void(Result<AccessSnapshot>)> done) {
    // The queue moves on before the caller hears the result, as the next waiter was queued first.
    auto finish = [weak = std::weak_ptr<Commerce*>(self_), done = std::move(done)](Result<AccessSnapshot> result) {
        if (auto self = weak.lock()) (*self)->releaseRequest();
        if (done) done(std::move(result));
    };
    if (!login_ || revision_ != noted) return finish(Pairing::Failure{401}.error());
    AccountClient::Body body{{"action", action}, {"account", login_->id}};
    if (code) body["code"] = *code;
    if (secret) body["secret"] = secret->text();
    post("access", body, std::nullopt,
         [weak = std::weak_ptr<Commerce*>(self_), action, noted, finish = std::move(finish)](Result<std::string> reply) {
             auto self = weak.lock();
             if (!self) return finish(cancelled());
             Commerce& commerce = **self;
             if (commerce.revision_ != noted) return finish(cancelled());
             if (!reply) {
                 if (statusOf(reply.error()) == 401) {
                     // The service no longer accepts the token, so the device signs out as well.
                     // The notice comes second because clearing the session empties it.
                     commerce.clearSession();
                     commerce.setNotice(Pairing::Failure{401}.errorDescription());
                     return finish(Pairing::Failure{401}.error());
                 }
                 return finish(reply.error());
             }
             Result<AccessSnapshot> snapshot = AccessSnapshot::decode(reply.value());
             if (!snapshot) return finish(snapshot.error());
             const auto& room = snapshot.value().pair;
             // A joined pair ends the frequent syncing, while creating one starts it. Other
             // actions leave the watch as it was.
             if (room && room->joined) commerce.pairingWatch_ = std::nullopt;
             else if (action == "create")
                 commerce.pairingWatch_ = commerce.loop().clock().now() + pairingWatchSeconds;
             commerce.offline_ = false;
             commerce.setLatestAccess(snapshot.value());
             if (commerce.acceptAccess) commerce.acceptAccess(room);
             // Comes after the offline mark and the watch are settled, since the interval is
             // worked out from both.
             commerce.tick();
             finish(std::move(snapshot));
         });
}

// syncing_ stays set while the turn passes to the next waiter, so a new request in that gap joins
// the queue instead of overtaking. With a sync running, a "create" waiting and two refreshes asked
// for, the order is the sync, the create, then one more sync.
void Commerce::releaseRequest() {
    if (!requests_.empty()) {
        auto next = std::move(requests_.front());
        requests_.pop_front();
        // The next waiter resumes on a later turn of the loop, after its predecessor's caller has heard back.
        loop().post([weak = std::weak_ptr<Commerce*>(self_), next = std::move(next)]() mutable {
            if (weak.lock()) next();
        });
        return;
    }
    syncing_ = false;
    if (pendingRefresh_) {
        pendingRefresh_ = false;
        loop().post(weakly([](Commerce& self) { self.refresh(); }));
    }
}

// E-mail sign-in ---------------------------------------------------------------------------------------------------

void Commerce::signIn(const std::string& email, const std::string& code, std::function<void()> done) {
    if (busy_ || login_) {
        if (done) done();
        return;
    }
    // Starting by e-mail gives up any wait for the browser, so a late hand-off can't sign in over
    // it.
    cancelWebLogin();
    setBusy(true);
    const std::string address = AccountEmail::normalized(email);
    // The callback comes last, when busy is already off, so a screen can put the focus into a form
    // that is enabled again.
    auto end = [weak = std::weak_ptr<Commerce*>(self_), done](std::optional<std::string> notice) {
        if (auto self = weak.lock()) {
            if (notice) (*self)->setNotice(std::move(*notice));
            (*self)->setBusy(false);
        }
        if (done) done();
    };

    if (code.empty()) {
        if (sentTo_ == address && codeSentAt_) {
            // Counted from the last request that succeeded, for the same address only. Rounding up
            // keeps the message from saying 0 seconds: 12.3 left is shown as 13 and 0.2 as 1.
            const double left = *codeSentAt_ + resendPause - loop().clock().uptime();
            if (left > 0) {
                const auto seconds = static_cast<long long>(std::ceil(left));
                return end(L("{0} 秒后可重新获取。", "Resend in {0} seconds.", std::to_string(seconds)));
            }
        }
        // Taken before sending, so a slow reply doesn't lengthen the pause. It is stored on
        // success only, which lets a failed request be repeated at once.
        const double asked = loop().clock().uptime();
        post("code", {{"email", address}}, std::nullopt,
             [weak = std::weak_ptr<Commerce*>(self_), address, asked, end](Result<std::string> reply) {
                 auto self = weak.lock();
                 if (!self) return end(std::nullopt);
                 Result<Challenge> challenge = reply ? Challenge::decode(reply.value()) : Result<Challenge>(reply.error());
                 if (!challenge) return end(signInNotice(challenge.error()));
                 (*self)->codeSentAt_ = asked;
                 (*self)->setSentTo(address);
                 if (challenge.value().localCode)
                     return end(L("本地模拟验证码 ", "Local test code ") + *challenge.value().localCode);
                 end(L("请查看邮箱，验证码 5 分钟内有效。", "Check your inbox. The code lasts 5 minutes."));
             });
        return;
    }

    // The code must belong to the address it was sent to, so nothing is posted for another address
    // or an incomplete code.
    if (sentTo_ != address || code.size() != 6)
        return end(L("请先为这个邮箱获取六位验证码。", "Request a code for this address first."));
    post("login", {{"email", address}, {"code", code}}, std::nullopt,
         [weak = std::weak_ptr<Commerce*>(self_), end](Result<std::string> reply) {
             auto self = weak.lock();
             if (!self) return end(std::nullopt);
             Result<Login> login = reply ? Login::decode(reply.value()) : Result<Login>(reply.error());
             if (!login) return end(signInNotice(login.error()));
             // A token that restore would refuse would be saved, then dropped silently at every launch: it is
             // refused now, as a reply that does not read is. A login without a token stays a session-only one.
             if (login.value().token && !login.value().hasFullToken()) {
                 platform::logInfo(category, "The sign-in reply carries no usable token");
                 return end(signInNotice(Error("the sign-in reply carries no usable token")));
             }
             (*self)->setNotice("");
             (*self)->completeLogin(login.value(), [end] { end(std::nullopt); });
         });
}

// Browser hand-off -------------------------------------------------------------------------------------------------

void Commerce::cancelWebLogin() {
    if (webTimer_ != platform::RunLoop::noTimer) loop().cancel(std::exchange(webTimer_, platform::RunLoop::noTimer));
    // Raising the generation makes a poll that is already on its way worthless when it returns.
    // Cancelling the timer alone would not stop it.
    if (webLogin_) ++webGeneration_;
    webLogin_ = false;
    webLaunch_ = std::nullopt;
}

void Commerce::signInFromWeb(const DesktopHandoff& handoff, std::function<void()> onSuccess) {
    // Said without the hand-off's launch id, which is as good as a password until it is used.
    platform::logInfo("account", "A sign-in from the browser arrived");
    lastHandoff_ = handoff.launch;
    if (services_.previewOnly) return;
    if (busy_) return;
    // The same link opened twice keeps the wait already running. A different launch replaces it,
    // through cancelWebLogin() below.
    if (webLogin_ && webLaunch_ == handoff.launch) return;
    if (login_) {
        loop().post(weakly([](Commerce& self) { self.refresh(); }));
        return;
    }
    cancelWebLogin();
    setNotice(L("正在等待浏览器确认。如果打开了其他浏览器，可以直接用邮箱登录。",
                "Waiting for browser confirmation. If another browser opened, you can sign in by email here."));
    const bool opened = services_.launchBrowser && services_.launchBrowser(handoff.browser(services_.base()));
    if (!opened) {
        setNotice(L("无法打开默认浏览器，请用邮箱登录。", "Can’t open the default browser. Sign in with email."));
        return;
    }
    webLaunch_ = handoff.launch;
    webLogin_ = true;
    // The generation marks every step of this wait as belonging together. The deadline is a fixed
    // point in uptime, passed on unchanged, so repeated polls don't extend it.
    const int generation = ++webGeneration_;
    pollHandoff(handoff, generation, loop().clock().uptime() + handoffDeadline, std::move(onSuccess));
}

// One round waits, asks once, and starts the next round while the service says the sign-in is
// pending. The next timer is set only after a reply, so polls don't pile up.
void Commerce::pollHandoff(DesktopHandoff handoff, int generation, double deadline, std::function<void()> onSuccess) {
    if (loop().clock().uptime() > deadline) return failHandoff(generation);
    webTimer_ = loop().after(handoffPollInterval, weakly([handoff = std::move(handoff), generation, deadline,
                                                          onSuccess = std::move(onSuccess)](Commerce& self) {
        self.webTimer_ = platform::RunLoop::noTimer;
        if (generation != self.webGeneration_) return;
        AccountClient::Body body{{"action", "finish"}, {"launch", handoff.launch}, {"verifier", handoff.verifier}};
        self.post("handoff", body, std::nullopt,
                  [weak = std::weak_ptr<Commerce*>(self.self_), handoff, generation, deadline,
                   onSuccess](Result<std::string> reply) {
                      auto alive = weak.lock();
                      if (!alive) return;
                      Commerce& commerce = **alive;
                      if (generation != commerce.webGeneration_) return;
                      if (!reply) return commerce.failHandoff(generation);
                      // Tested before decoding a login, because a pending reply is a normal answer
                      // that doesn't contain one.
                      Result<bool> pending = DesktopHandoff::isPending(reply.value());
                      if (!pending) return commerce.failHandoff(generation);
                      if (pending.value()) return commerce.pollHandoff(handoff, generation, deadline, onSuccess);
                      Result<Login> login = Login::decode(reply.value());
                      // A stored login may have been restored during the wait without changing the
                      // generation, so login_ is checked here as well; the account already active
                      // is kept.
                      if (!login || !login.value().hasFullToken() || commerce.login_)
                          return commerce.failHandoff(generation);
                      commerce.setBusy(true);
                      commerce.completeLogin(login.value(), [weak, generation, onSuccess] {
                          auto again = weak.lock();
                          if (!again) return;
                          Commerce& after = **again;
                          after.setBusy(false);
                          // The first sync may have ended the session again. Clearing it raises
                          // the generation while the hand-off is still open, so onSuccess isn't
                          // called for a login that is already gone.
                          if (generation != after.webGeneration_) return;
                          after.endHandoff(generation);
                          if (after.login_ && onSuccess) onSuccess();
                      });
                  });
    }));
}

void Commerce::failHandoff(int generation) {
    if (generation != webGeneration_) return;
    setNotice(L("请在刚才登录的浏览器重新打开 Fernlow，或用邮箱登录。",
                "Try again from the browser you signed in with, or sign in by email."));
    endHandoff(generation);
}

// Doesn't raise the generation: it is reached when no poll is outstanding, and the next hand-off
// takes a new number anyway.
void Commerce::endHandoff(int generation) {
    if (generation != webGeneration_) return;
    webLogin_ = false;
    webLaunch_ = std::nullopt;
    if (webTimer_ != platform::RunLoop::noTimer) loop().cancel(std::exchange(webTimer_, platform::RunLoop::noTimer));
}

// Invitations ------------------------------------------------------------------------------------------------------

void Commerce::invitation(const std::string& action, const std::string& value,
                          std::function<void(Result<InvitationReply>)> done) {
    // Refusals are posted, so the caller isn't called back from inside its own call. Being busy is
    // reported with 401, just like being signed out.
    auto failNow = [this, done](int status) {
        loop().post([done, status] { done(Pairing::Failure{status}.error()); });
    };
    if (!login_ || busy_) return failNow(401);
    const int noted = revision_;
    AccountClient::Body body{{"account", login_->id}, {"action", action}};
    if (action == "email") {
        body["email"] = value;
        // Reduced to two languages: a tag such as "zh-Hans" gives "zh" and every other one, "fr"
        // for instance, gives "en".
        body["lang"] = scene::AppLanguage::tag().starts_with("zh") ? "zh" : "en";
    } else if (action == "accept") {
        body["token"] = value;
    } else if (action != "card") {
        return failNow(400);
    }
    setBusy(true);
    // Each branch releases the busy flag. After a change of account it does nothing more, and a
    // 401 also clears the session. Other errors are reported after a refresh, so the caller can
    // look at newer access data.
    auto fail = [weak = std::weak_ptr<Commerce*>(self_), noted, done](Error error) {
        auto self = weak.lock();
        if (!self) return done(std::move(error));
        Commerce& commerce = **self;
        if (commerce.revision_ != noted) {
            commerce.setBusy(false);
            return done(std::move(error));
        }
        if (statusOf(error) == 401) {
            commerce.clearSession();
            commerce.setBusy(false);
            return done(std::move(error));
        }
        commerce.refresh([weak, done, error = std::move(error)]() mutable {
            if (auto again = weak.lock()) (*again)->setBusy(false);
            done(std::move(error));
        });
    };
    post("invite", body, std::nullopt,
         [weak = std::weak_ptr<Commerce*>(self_), action, noted, done, fail](Result<std::string> reply) {
             auto self = weak.lock();
             if (!self) return done(cancelled());
             Commerce& commerce = **self;
             if (commerce.revision_ != noted) {
                 commerce.setBusy(false);
                 return done(cancelled());
             }
             if (!reply) return fail(reply.error());
             Result<InvitationReply> answer = InvitationReply::decode(reply.value());
             if (!answer) return fail(answer.error());
             if (action == "accept") {
                 // A missing "joined" counts as false, so an accepted invitation has to be
                 // confirmed explicitly. Success is then reported after a refresh.
                 if (!answer.value().joined.value_or(false)) return fail(Pairing::Failure{409}.error());
                 commerce.refresh([weak, done, answer = std::move(answer.value())]() mutable {
                     if (auto again = weak.lock()) (*again)->setBusy(false);
                     done(std::move(answer));
                 });
                 return;
             }
             const auto& item = answer.value().invitation;
             // A reply without an invitation, or with one still marked as sending, is treated as a
             // conflict, and no watch is started for it.
             if (!item || item->sending) return fail(Pairing::Failure{409}.error());
             commerce.pairingWatch_ = commerce.loop().clock().now() + pairingWatchSeconds;
             // Called after the watch is set, so the shorter interval applies now and not after
             // the timer already running.
             commerce.tick();
             commerce.setBusy(false);
             done(std::move(answer));
         });
}

// The language tag is lower-cased for the path, so "zh-Hans" becomes "zh-hans". The fragment is
// added for an invitation only.
std::string Commerce::accountPage(bool inviting) const {
    return services_.base() + "/" + lowercased(scene::AppLanguage::tag()) + "/account/" + (inviting ? "#brindo" : "");
}

void Commerce::openWebsite(const std::string& url, bool inviting) {
    // The conditions run from left to right, so the page opens even when nobody is signed in. The
    // watch and the new timer follow only if it opened and there is an account to sync.
    if (!services_.launchBrowser || !services_.launchBrowser(url) || !login_) return;
    if (inviting) pairingWatch_ = loop().clock().now() + pairingWatchSeconds;
    tick();
}

void Commerce::openAccount(bool inviting) { openWebsite(accountPage(inviting), inviting); }

} // namespace fernlow::app
