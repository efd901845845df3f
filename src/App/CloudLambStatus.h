#pragma once

#include "App/CloudLamb.h"
#include "Platform/RunLoop.h"

#include <QPointer>
#include <QSystemTrayIcon>

#include <optional>
#include <string>

namespace fernlow::app {

// Draws the lamb on the tray icon: the expression that tells the program's state, a short reaction when a sheep on
// the desktop is touched, and the close chevron while the friends popover is open. Its tooltip names the program,
// the scene and the state. One for the process; main thread only.
class CloudLambStatus {
public:
    // How long a reaction shows before the lamb returns to its state.
    static constexpr double happySeconds = 0.68;
    static constexpr double winkSeconds = 0.34;

    static CloudLambStatus& shared();

    // Binds the tray icon (held weakly) and draws the current state.
    void attach(QSystemTrayIcon* icon);
    // The state and the tooltip of the resting lamb.
    void update(CloudLamb base, const std::string& description);
    // A short happy or wink face, only from the idle resting state and not when motion is reduced.
    void react(CloudLamb expression);
    void setFriendsVisible(bool visible);

    CloudLamb base() const { return base_; }
    // The expression last drawn; none while the chevron shows or before anything was drawn.
    std::optional<CloudLamb> showing() const { return showing_; }
    bool showingFriends() const { return showingFriends_; }
    const std::string& description() const { return description_; }

private:
    CloudLambStatus() = default;
    void show(CloudLamb expression);
    void setToolTip(const std::string& text);
    void cancelRecovery();

    QPointer<QSystemTrayIcon> icon_;
    CloudLamb base_ = CloudLamb::idle;
    std::optional<CloudLamb> showing_;
    platform::RunLoop::TimerId recovery_ = platform::RunLoop::noTimer;
    std::string description_;
    bool showingFriends_ = false;
};

} // namespace fernlow::app
