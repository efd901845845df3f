/*
 * Holds the state that the welcome views share and passes on its changes: a setter compares,
 * stores and then notifies, so an observer already reads the new value when it is told. Colour
 * editing runs in a loop with the panel: openPalette hangs two callbacks on it, a colour comes
 * back through picked into the look, and the closing comes back through paletteClosed, which ends
 * the editing. The callbacks reach the flow through a weak pointer that expires with it.
 */
#include "App/Welcome/WelcomeFlow.h"

#include "App/Welcome/DemoMeadow.h"
#include "App/Welcome/WelcomePalette.h"
#include "Platform/EnumList.h"
#include "SceneBase/Text.h"
#include "Scene/Pasture/Simulation.h"

#include <QScreen>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

// A new page fails to build here until the walk through the pages holds it.
static_assert(platform::listsEvery(WelcomeFlow::allPages, [](WelcomeFlow::Page page) {
    switch (page) {
    case WelcomeFlow::Page::cloud:
    case WelcomeFlow::Page::weather:
    case WelcomeFlow::Page::friends:
    case WelcomeFlow::Page::dress: return true;
    }
    return false;
}));

using scene::L;

std::string WelcomeFlow::title(Page page) {
    switch (page) {
    case Page::cloud: return "Fernlow";
    case Page::weather: return L("风吹过，雪落下", "Wind in the grass, snow in the air");
    case Page::friends: return L("和朋友共享一片草地", "One meadow, shared with friends");
    case Page::dress: return L("装扮你的小羊", "Make this sheep yours");
    }
    return {};
}

WelcomeFlow::WelcomeFlow(std::shared_ptr<const render::GPU> gpu, const scene::SheepLook& look,
                         const scene::Theme& theme, bool dressOnly, WelcomePalette* palette)
    : dressOnly_(dressOnly), page_(dressOnly ? Page::dress : Page::cloud), look_(look), gpu_(std::move(gpu)),
      initialTheme_(theme), palette_(palette), self_(std::make_shared<WelcomeFlow*>(this)) {}

WelcomeFlow::~WelcomeFlow() {
    // The panel outlives the flow: it is given back rather than left calling into nothing.
    if (editing_ && palette_) {
        palette_->action = nullptr;
        palette_->willClose = nullptr;
    }
}

int WelcomeFlow::observe(Observer observer) {
    // Ids grow and are not handed out again, so the ordered map walks the observers in the order
    // they came and an old id cannot remove a newer one.
    const int id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void WelcomeFlow::unobserve(int id) { observers_.erase(id); }

void WelcomeFlow::notify(Field field) {
    // An observer may add or remove observers while it is told; each one still there hears of it once.
    std::vector<int> ids;
    for (const auto& [id, observer] : observers_) ids.push_back(id);
    for (int id : ids) {
        auto found = observers_.find(id);
        if (found != observers_.end()) {
            // Called through a copy, since an observer may remove itself and so destroy the stored
            // function while it runs.
            Observer observer = found->second;
            observer(field);
        }
    }
}

void WelcomeFlow::setPage(Page page) {
    if (page != page_) {
        page_ = page;
        notify(Field::page);
    }
    if (page != Page::dress && editing_) closePalette();
}

void WelcomeFlow::setLook(const scene::SheepLook& look) {
    if (look == look_) return;
    look_ = look;
    notify(Field::look);
}

void WelcomeFlow::changeLook(const std::function<void(scene::SheepLook&)>& change) {
    scene::SheepLook changed = look_;
    change(changed);
    setLook(changed);
}

void WelcomeFlow::setChoice(const std::optional<scene::Theme>& choice) {
    // Themes are compared by id alone, and two empty choices count as the same.
    const bool same = choice.has_value() == choice_.has_value() && (!choice || choice->id == choice_->id);
    if (same) return;
    choice_ = choice;
    notify(Field::choice);
}

void WelcomeFlow::setInviteAfterWelcome(bool invite) {
    if (invite == inviteAfterWelcome_) return;
    inviteAfterWelcome_ = invite;
    notify(Field::inviteAfterWelcome);
}

void WelcomeFlow::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    notify(Field::active);
}

void WelcomeFlow::setGreeted(std::optional<int> greeted) {
    if (greeted == greeted_) return;
    greeted_ = greeted;
    notify(Field::greeted);
}

void WelcomeFlow::setLanded(bool landed) {
    if (landed == landed_) return;
    landed_ = landed;
    notify(Field::landed);
}

// The order of the tests matters: the cloud page shows no snow even after a snowy choice,
// elsewhere a choice wins over the weather page's snow, and without one the friends and dress
// pages follow the initial theme.
bool WelcomeFlow::snow() const {
    if (page_ == Page::cloud) return false;
    if (choice_) return choice_->isFirstSnow();
    if (page_ == Page::weather) return true;
    return initialTheme_.isFirstSnow();
}

scene::Simulation& WelcomeFlow::meadow() {
    if (!meadow_) meadow_ = DemoMeadow::make();
    return *meadow_;
}

scene::Simulation& WelcomeFlow::friendMeadow() {
    if (!friendMeadow_) {
        friendMeadow_ = DemoMeadow::make();
        friendMeadow_->stageNuzzles(look_, pairPreview);
    }
    return *friendMeadow_;
}

void WelcomeFlow::tryNuzzle(bool reply) {
    // The flag goes first, so an observer acting on the rehearsal notice reads the reply that
    // belongs to it.
    if (reply != reply_) {
        reply_ = reply;
        notify(Field::reply);
    }
    ++rehearsal_;
    notify(Field::rehearsal);
}

std::uint32_t WelcomeFlow::rgb(double red, double green, double blue) {
    auto channel = [](double value) -> std::uint32_t {
        if (!(value >= 0)) return 0; // negative or not a number
        // The cap at 1 keeps a channel within its eight bits, out of its neighbour's; 0.5 gives
        // 127.5 and so 128.
        return static_cast<std::uint32_t>(std::lround(std::min(value, 1.0) * 255));
    };
    return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

QPoint WelcomeFlow::palettePlace(const QRect& visible, const QRect& window, int panelWidth) {
    // Qt's rectangles end one pixel inside their last column; the edges here are the ones between pixels.
    const int windowRight = window.x() + window.width();
    const int visibleRight = visible.x() + visible.width();
    // With a panel 230 wide on a screen 1440 wide, a window from 100 to 820 puts it at 832; a
    // window from 600 to 1320 would need 1562, so it goes to 358 on the left.
    int x = windowRight + 12 + panelWidth <= visibleRight ? windowRight + 12 : window.x() - 12 - panelWidth;
    x = std::max(x, visible.x());
    return QPoint(x, window.y());
}

void WelcomeFlow::openPalette(Fabric fabric) {
    WelcomePalette& panel = palette_ ? *palette_ : WelcomePalette::shared();
    palette_ = &panel;
    // No action is set while the colour is loaded, so a report of that change cannot pass for a
    // pick by the user.
    panel.action = nullptr;
    panel.setTitle(fabric == Fabric::wool ? L("毛色", "Wool") : L("围巾", "Scarf"));
    const std::uint32_t color = fabric == Fabric::wool ? look_.woolColor() : look_.scarfColor();
    panel.setColor(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
    std::weak_ptr<WelcomeFlow*> weak = self_;
    // Going from one fabric to the other while the panel is open keeps the closing callback
    // already there.
    if (!editing_) {
        panel.willClose = [weak] {
            if (auto self = weak.lock()) (*self)->paletteClosed();
        };
    }
    if (editing_ != fabric) {
        editing_ = fabric;
        notify(Field::editing);
    }
    panel.action = [weak](double red, double green, double blue) {
        if (auto self = weak.lock()) (*self)->picked(red, green, blue);
    };
    if (!panel.isVisible() && window) {
        if (QScreen* screen = window->screen()) {
            panel.moveTopLeft(palettePlace(screen->availableGeometry(), window->frameGeometry(), panel.width()));
        }
    }
    panel.bringToFront();
}

void WelcomeFlow::closePalette() {
    if (editing_ && palette_) palette_->close();
}

void WelcomeFlow::picked(double red, double green, double blue) {
    if (page_ != Page::dress || !editing_) return;
    const std::uint32_t color = rgb(red, green, blue);
    if (*editing_ == Fabric::scarf) {
        // The same colour still goes through when the look has no scarf, as the pick then changes
        // more than the colour.
        if (color == look_.scarfColor() && look_.scarf) return;
        changeLook([color](scene::SheepLook& look) { look.dyeScarf(color); });
    } else {
        if (color == look_.woolColor()) return;
        changeLook([color](scene::SheepLook& look) { look.dyeWool(color); });
    }
}

void WelcomeFlow::paletteClosed() {
    // Both callbacks go before the observers hear of the end, so one that opens the panel again at
    // once keeps its new callbacks.
    if (palette_) {
        palette_->willClose = nullptr;
        palette_->action = nullptr;
    }
    if (editing_) {
        editing_.reset();
        notify(Field::editing);
    }
}

} // namespace fernlow::app
