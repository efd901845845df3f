#pragma once

#include "App/Account/AccountAccess.h"
#include "App/Account/AccountClient.h"
#include "App/Account/AccountInvitationReply.h"
#include "App/Account/AccountLogin.h"
#include "App/Account/DesktopHandoff.h"
#include "Records/Uuid.h"
#include "Platform/Keychain.h"
#include "Platform/Result.h"
#include "Platform/RunLoop.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fernlow::platform {
class SystemEvents;
}

namespace fernlow::app {

// The account session of the process: the signed-in login, kept in one key-store item across launches; the account
// state the account screens, the invitation window and the settings observe; the access state kept fresh by a
// self-rearming timer; the e-mail and browser sign-ins, the access requests of the pair room and the partner
// invitations. Replies that arrive after the signed-in account changed are dropped (revision). Main thread only.
class Commerce {
public:
    // What the session reaches outside itself; tests give their own.
    struct Services {
        // Null: platform::HttpClient::shared() at each request.
        platform::HttpClient* http = nullptr;
        // The accounts service's and product website's base: scheme and host, no trailing "/".
        std::function<std::string()> base;
        // Opens the URL in the default browser; true when it opened.
        std::function<bool(const std::string& url)> launchBrowser;
        // Reads the saved login's bytes without asking the user, and hands them to done later on the main loop;
        // none when there is none or it cannot be read. The key store may take its time: nothing waits for it.
        std::function<void(std::function<void(std::optional<std::string>)> done)> readLogin;
        // Writes the saved login (bytes) or deletes it (none), and tells done later whether it succeeded; calls end
        // in the order they were made.
        std::function<void(const std::optional<std::string>& bytes, std::function<void(bool saved)> done)> saveLogin;
        // The program runs as a preview: the key store is never touched and browser sign-ins are refused.
        bool previewOnly = false;
        // Installs the observers of the program becoming active; called once by start().
        std::function<void(Commerce&)> observeActivation;
    };

    // The key-store item of the saved login: the bundle identifier + ".desktop.v1", for the website's host.
    static platform::KeychainItem deviceLoginItem(const std::string& base);

    // The one account session, made on first use and never released.
    static Commerce& shared();

    explicit Commerce(Services services);
    ~Commerce();
    Commerce(const Commerce&) = delete;
    Commerce& operator=(const Commerce&) = delete;

    // Restores the saved login and installs the observers; later calls do nothing.
    void start();
    bool isStarted() const { return started_; }
    // The program's start-up says whether it runs as a preview before the session starts (Services::previewOnly).
    void setPreviewOnly(bool previewOnly) { services_.previewOnly = previewOnly; }
    bool previewOnly() const { return services_.previewOnly; }
    // The machine woke: the schedule is re-armed and the access state refreshed.
    void didWake();
    // The program became the active one: the access state is refreshed.
    void didBecomeActive();
    // Follows the machine's wake events from now on.
    void observe(platform::SystemEvents& events);

    // Published state; every change tells the observers.
    const std::optional<std::string>& account() const { return account_; }
    bool busy() const { return busy_; }
    void setBusy(bool busy);
    bool offline() const { return offline_; }
    const std::string& notice() const { return notice_; }
    const std::optional<std::string>& sentTo() const { return sentTo_; }
    const std::optional<AccessSnapshot>& latestAccess() const { return latestAccess_; }
    // A login is active.
    bool enabled() const { return enabled_; }

    // Internal state, read by tests and the pasture code.
    const std::optional<Login>& login() const { return login_; }
    int revision() const { return revision_; }
    bool syncing() const { return syncing_; }
    const std::optional<double>& pairingWatch() const { return pairingWatch_; }
    // The interval the refresh timer was last armed with; none while no timer is armed.
    std::optional<double> timerInterval() const;
    const std::optional<std::string>& webLaunch() const { return webLaunch_; }
    // The launch id of the browser sign-in last handed over.
    const std::optional<std::string>& lastHandoff() const { return lastHandoff_; }

    // Posts to one of the accounts service's endpoints with the given bearer token, else the current login's.
    void post(std::string_view endpoint, const AccountClient::Body& body, const std::optional<std::string>& token,
              AccountClient::Done done);

    // Brings the access state up to date; done runs when the refresh has ended (at once when it had nothing to do).
    void refresh(std::function<void()> done = {});
    // Signs out on this device: the local session is cleared before the service is told.
    void signOut(std::function<void()> done = {});
    // With an empty code asks for a code for the address; with a code signs in. Every outcome is a notice.
    void signIn(const std::string& email, const std::string& code, std::function<void()> done = {});
    // Continues a sign-in from the browser; onSuccess runs once, when the hand-off has signed the user in.
    void signInFromWeb(const DesktopHandoff& handoff, std::function<void()> onSuccess);
    // The access request ("sync", "create", "claim", "leave"), serialised first come first served.
    void request(const std::string& action, const std::optional<std::string>& code,
                 const std::optional<circle::Uuid>& secret, std::function<void(platform::Result<AccessSnapshot>)> done);
    // A partner invitation ("card", "email", "accept").
    void invitation(const std::string& action, const std::string& value,
                    std::function<void(platform::Result<InvitationReply>)> done);
    // Opens a page of the website; with inviting, the access state is polled quickly for a while.
    void openWebsite(const std::string& url, bool inviting);
    // Opens the website's account page in the interface language.
    void openAccount(bool inviting);
    // The account page's address, "#brindo" appended when inviting.
    std::string accountPage(bool inviting) const;

    // The refresh scheduler: re-arms the timer and tells the application.
    void tick();
    void cancelWebLogin();

    // The error of a reply that arrived after the account changed.
    static platform::Error cancelled();
    static bool isCancelled(const platform::Error& error);

    // Observers of the published state (the account views); the id removes one.
    int addObserver(std::function<void()> observer);
    void removeObserver(int id);

    // Set once at launch by the application; called after every change of the account state and of busy.
    std::function<void()> changed;
    std::function<void()> onBusyChange;
    // The pasture hub's side: the signed-in account changed (its id, or none), and an access reply's pair room.
    std::function<void(const std::optional<std::string>& accountId)> switchAccount;
    std::function<void(const std::optional<AccessSnapshot::Room>& room)> acceptAccess;

    // Seconds of fast polling after a pair is made or a partner invited.
    static constexpr double pairingWatchSeconds = 900;
    // Seconds before another code may be asked for the same address.
    static constexpr double resendPause = 60;
    // Seconds a browser sign-in is waited for, and between its polls.
    static constexpr double handoffDeadline = 85;
    static constexpr double handoffPollInterval = 2;

private:
    void activate(const Login& login);
    void completeLogin(const Login& login, std::function<void()> done);
    void clearSession();
    void runRequest(std::string action, std::optional<std::string> code, std::optional<circle::Uuid> secret, int noted,
                    std::function<void(platform::Result<AccessSnapshot>)> done);
    void releaseRequest();
    void pollHandoff(DesktopHandoff handoff, int generation, double deadline, std::function<void()> onSuccess);
    void failHandoff(int generation);
    void endHandoff(int generation);
    void restore();
    void setNotice(std::string notice);
    void setOffline(bool offline);
    void setAccount(std::optional<std::string> account);
    void setSentTo(std::optional<std::string> sentTo);
    void setLatestAccess(std::optional<AccessSnapshot> access);
    void publish();
    void callChanged();
    std::function<void()> weakly(std::function<void(Commerce&)> call) const;
    platform::RunLoop& loop() const { return platform::RunLoop::main(); }

    Services services_;
    AccountClient client_;
    std::shared_ptr<Commerce*> self_;
    bool started_ = false;

    // The running browser hand-off: its launch id, its generation (bumped by every cancel), its poll timer.
    bool webLogin_ = false;
    std::optional<std::string> webLaunch_;
    int webGeneration_ = 0;
    platform::RunLoop::TimerId webTimer_ = platform::RunLoop::noTimer;
    std::optional<std::string> lastHandoff_;

    std::optional<Login> login_;
    int revision_ = 0;
    platform::RunLoop::TimerId timer_ = platform::RunLoop::noTimer;
    std::optional<double> timerInterval_;
    bool syncing_ = false;
    std::deque<std::function<void()>> requests_;
    bool pendingRefresh_ = false;
    bool enabled_ = false;
    std::optional<AccessSnapshot> latestAccess_;
    bool busy_ = false;
    bool offline_ = false;
    std::string notice_;
    std::optional<std::string> account_;
    std::optional<std::string> sentTo_;
    std::optional<double> codeSentAt_; // monotonic seconds
    std::optional<double> pairingWatch_; // seconds since 1970

    int nextObserver_ = 1;
    std::map<int, std::function<void()>> observers_;
};

} // namespace fernlow::app
