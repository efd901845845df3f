#pragma once

#include "App/Art/WelcomeArt.h"
#include "Render/Gpu/GPU.h"
#include "SceneBase/SheepLook.h"
#include "SceneBase/Theme.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fernlow::scene {
class Simulation;
}

namespace fernlow::app {

class WelcomePalette;

// The one model behind a welcome window (or the nuzzle preview): the page showing, the outfit being dressed, the
// scene the user picked, what the user did in the demo meadow, whether the window is active, the two demo meadows
// and the colour panel while it edits the wool or the scarf. The views read and write it; the application reads
// the result when the user finishes. Every observed member tells its observers only when it really changes (the
// page also runs its closing rule on an unchanged assignment). Main thread only.
class WelcomeFlow {
public:
    enum class Page : int { cloud, weather, friends, dress };
    static constexpr std::array<Page, 4> allPages{Page::cloud, Page::weather, Page::friends, Page::dress};
    static std::string title(Page page);

    // What the colour panel can colour.
    enum class Fabric { wool, scarf };

    // The observed members.
    enum class Field { page, look, choice, inviteAfterWelcome, active, greeted, landed, rehearsal, reply, editing };
    using Observer = std::function<void(Field)>;

    // The colour panel is the process-wide one unless a test hands in its own.
    WelcomeFlow(std::shared_ptr<const render::GPU> gpu, const scene::SheepLook& look, const scene::Theme& theme,
                bool dressOnly, WelcomePalette* palette = nullptr);
    ~WelcomeFlow();
    WelcomeFlow(const WelcomeFlow&) = delete;
    WelcomeFlow& operator=(const WelcomeFlow&) = delete;

    // Observers are called in the order they were added; the id removes one again.
    int observe(Observer observer);
    void unobserve(int id);

    bool dressOnly() const { return dressOnly_; }
    Page page() const { return page_; }
    void setPage(Page page);
    const scene::SheepLook& look() const { return look_; }
    void setLook(const scene::SheepLook& look);
    // Changes the look in place as one mutation: observers hear of it once, and only when it changed.
    void changeLook(const std::function<void(scene::SheepLook&)>& change);
    const std::optional<scene::Theme>& choice() const { return choice_; }
    void setChoice(const std::optional<scene::Theme>& choice);
    bool inviteAfterWelcome() const { return inviteAfterWelcome_; }
    void setInviteAfterWelcome(bool invite);
    bool active() const { return active_; }
    void setActive(bool active);
    // 1 when the user's sheep went to nuzzle May, any other value Ash.
    const std::optional<int>& greeted() const { return greeted_; }
    void setGreeted(std::optional<int> greeted);
    bool landed() const { return landed_; }
    void setLanded(bool landed);
    int rehearsal() const { return rehearsal_; }
    bool reply() const { return reply_; }
    const std::optional<Fabric>& editing() const { return editing_; }
    const std::shared_ptr<const render::GPU>& gpu() const { return gpu_; }
    const scene::Theme& initialTheme() const { return initialTheme_; }
    WelcomeArt& art() { return art_; }

    // Stages the friends demo as the two-person pair preview; read once, when the friends meadow is first made.
    bool pairPreview = false;
    // The welcome window, where the colour panel is placed beside.
    QPointer<QWidget> window;

    // Whether the stage and the demo meadow show the snowy look.
    bool snow() const;

    // The demo meadow of the cloud and weather pages, made on first use and kept.
    scene::Simulation& meadow();
    // The demo meadow of the friends page, made on first use with the look and pair flag of that moment.
    scene::Simulation& friendMeadow();
    bool hasMeadow() const { return meadow_ != nullptr; }
    bool hasFriendMeadow() const { return friendMeadow_ != nullptr; }

    // Asks the demo meadow for one nuzzle rehearsal; every call is a new rehearsal, also with the same flag.
    void tryNuzzle(bool reply);

    // Shows the colour panel for a fabric, set to its current colour.
    void openPalette(Fabric fabric);
    // Closes the colour panel while it edits a fabric of this flow.
    void closePalette();

    // A colour the panel reported, as sRGB components: each channel 0 for a negative (or not-a-number) value, else
    // the value up to 1 scaled to 0..255 and rounded half away from zero.
    static std::uint32_t rgb(double red, double green, double blue);
    // Where the colour panel goes beside the window: 12 points to its right when it fits on the screen, else 12
    // points to its left but not past the screen's left edge; its top in line with the window's.
    static QPoint palettePlace(const QRect& visible, const QRect& window, int panelWidth);

private:
    void notify(Field field);
    void picked(double red, double green, double blue);
    void paletteClosed();

    const bool dressOnly_;
    Page page_;
    scene::SheepLook look_;
    std::optional<scene::Theme> choice_;
    bool inviteAfterWelcome_ = false;
    bool active_ = true;
    std::optional<int> greeted_;
    bool landed_ = false;
    std::shared_ptr<const render::GPU> gpu_;
    std::unique_ptr<scene::Simulation> meadow_;
    std::unique_ptr<scene::Simulation> friendMeadow_;
    int rehearsal_ = 0;
    bool reply_ = false;
    const scene::Theme initialTheme_;
    WelcomeArt art_;
    std::optional<Fabric> editing_;

    WelcomePalette* palette_;
    // The panel's callbacks hold the flow through this, so that a flow gone by the time they run is left alone.
    std::shared_ptr<WelcomeFlow*> self_;
    std::map<int, Observer> observers_;
    int nextObserver_ = 1;
};

} // namespace fernlow::app
