#pragma once

#include "App/Tray/CloudLamb.h"
#include "Platform/RunLoop.h"

#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    // Plays one expression for two seconds, or with none the whole tour of frames; the panel's open friends stop it.
    void previewExpressions(std::optional<CloudLamb> expression);
    static constexpr std::uint64_t previewMilliseconds = 2000;

    // One frame of the tour: an expression (poses 0 to 5) or a drawn frame of two bitmaps, for so long.
    struct Frame {
        std::uint64_t duration = 0;
        std::int64_t pose = 0;
        std::vector<std::uint8_t> normal;
        std::vector<std::uint8_t> retina;
    };
    // The tour of "CloudLambTour.json" among the resources, read once; empty when it is missing or unreadable.
    const std::vector<Frame>& frames();
    // A JSON array of {"duration", "pose", "normal"?, "retina"?}; none when anything in it is not as it should be.
    static std::optional<std::vector<Frame>> decodeFrames(std::string_view json);
    // Replaces the tour (tests).
    void setFrames(std::vector<Frame> frames) { frames_ = std::move(frames); }

    // The icon while a preview plays, for the settings' expression indicator.
    const std::optional<QIcon>& previewImage() const { return previewImage_; }
    bool isPreviewing() const { return preview_ != platform::RunLoop::noTimer || previewing_; }

    // The picture the resting (idle) lamb is shown as; none for the lamb itself. Expressions still play over it.
    void setRestingIcon(std::optional<QIcon> icon);
    bool hasRestingIcon() const { return restingIcon_.has_value(); }
    // Told whenever previewImage() changes (the settings' indicator).
    std::vector<std::function<void()>> previewObservers;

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
    void cancelPreview();
    void notifyPreview();
    void playFrame(std::size_t index, std::shared_ptr<const std::vector<Frame>> tour);

    QPointer<QSystemTrayIcon> icon_;
    CloudLamb base_ = CloudLamb::idle;
    std::optional<CloudLamb> showing_;
    platform::RunLoop::TimerId recovery_ = platform::RunLoop::noTimer;
    std::string description_;
    bool showingFriends_ = false;
    std::optional<std::vector<Frame>> frames_;
    platform::RunLoop::TimerId preview_ = platform::RunLoop::noTimer;
    bool previewing_ = false;
    std::optional<QIcon> previewImage_;
    std::optional<QIcon> restingIcon_;
};

} // namespace fernlow::app
