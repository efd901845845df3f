#pragma once

#include "App/DesktopHandoff.h"

#include <functional>
#include <optional>
#include <string>

namespace fernlow::app {

// The account session of the process. Sign-in, the saved login and the account's access are not built yet: the
// session starts signed out and stays so. What the application shell calls is here, so that it is wired as it will
// stay. Main thread only.
class Commerce {
public:
    // The one account session, made on first use and never released.
    static Commerce& shared();

    // Restores the saved login and keeps the access state fresh; there is no saved login yet.
    void start();
    bool isStarted() const { return started_; }
    // The signed-in e-mail address.
    const std::optional<std::string>& account() const { return account_; }
    bool busy() const { return false; }
    // Continues a browser sign-in; the callback runs on the main thread once signed in, which cannot happen yet.
    void signInFromWeb(const DesktopHandoff& handoff, std::function<void()> onSuccess);
    // The launch id of the hand-off last asked for.
    const std::optional<std::string>& lastHandoff() const { return lastHandoff_; }

    // Set once at launch by the application.
    std::function<void()> changed;
    std::function<void()> onBusyChange;

private:
    Commerce() = default;

    bool started_ = false;
    std::optional<std::string> account_;
    std::optional<std::string> lastHandoff_;
};

} // namespace fernlow::app
