#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fernlow::platform {

// The desktop environment's own background picture of a screen. Linux desktops keep it in their settings, each in
// its own way; where there is no known way, the background is unavailable and nothing is ever set. Main thread only.
class DesktopBackground {
public:
    // A picture and how the desktop places it, in the desktop's own words (GNOME: "zoom", "scaled", ...).
    struct Picture {
        std::string uri;
        // The picture shown in the desktop's dark style, when it keeps one apart.
        std::optional<std::string> darkUri;
        std::optional<std::string> placement;
        // The colour around a picture that does not fill the screen, as the desktop writes it ("#023c88").
        std::optional<std::string> fill;
        friend bool operator==(const Picture&, const Picture&) = default;
    };

    virtual ~DesktopBackground() = default;

    virtual bool isAvailable() const = 0;
    // The picture the screen shows; none when it cannot be read.
    virtual std::optional<Picture> current(std::uint32_t display) const = 0;
    // Shows the picture on the screen; false when the desktop refused. Options left out keep their setting. A desktop
    // that is set without waiting answers true when it took the picture to set, and logs a refusal.
    virtual bool set(std::uint32_t display, const Picture& picture) = 0;
    // Whether current() knows the pictures yet: a desktop read without waiting knows them a moment after it is
    // made, and then calls onReady once.
    virtual bool isReady() const { return true; }
    std::function<void()> onReady;

    // The running desktop's background: GNOME's (and the desktops that share its settings) where gsettings has
    // them, else one that is unavailable.
    static std::unique_ptr<DesktopBackground> system();
};

// A background per screen in memory, for tests and for desktops without one.
class MemoryDesktopBackground final : public DesktopBackground {
public:
    explicit MemoryDesktopBackground(bool available = true) : available_(available) {}

    bool isAvailable() const override { return available_; }
    std::optional<Picture> current(std::uint32_t display) const override;
    bool set(std::uint32_t display, const Picture& picture) override;

    bool isReady() const override { return ready_; }
    // Not ready: current() is asked before the desktop has answered. Becoming ready calls onReady.
    void setReady(bool ready) {
        ready_ = ready;
        if (ready && onReady) onReady();
    }

    // How many pictures were set, and whether the next ones are refused.
    int sets() const { return sets_; }
    void refuse(bool refuse) { refuse_ = refuse; }
    void place(std::uint32_t display, Picture picture);

private:
    bool available_;
    bool ready_ = true;
    bool refuse_ = false;
    int sets_ = 0;
    std::map<std::uint32_t, Picture> pictures_;
};

} // namespace fernlow::platform
