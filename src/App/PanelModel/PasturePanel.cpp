/*
 * Holds the state behind the main window and turns it into what the views show: key shortcuts,
 * titles, bake progress and the help page's address. Views register in `observers` and are told
 * through changed(). refresh() puts a reading of the screens' bakes into bakeEstimate_;
 * bakeFraction() and bakeDetail() read it from there, so their numbers are as fresh as the last
 * refresh().
 */
#include "App/PanelModel/PasturePanel.h"

#include "Circle/Hub/CircleHub.h"
#include "Platform/RunLoop.h"
#include "SceneBase/AppLanguage.h"
#include "SceneBase/Text.h"
#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

using scene::L;

PasturePanel::PasturePanel(scene::Settings& settings, wallpaper::WallpaperController& controller, CircleMenu& circle)
    : settings_(settings), controller_(controller), circle_(circle), selection_(controller.theme()) {}

std::optional<std::string> PasturePanel::helpPage(const scene::Settings& settings) {
    std::string root = settings.d.string(websiteKey).value_or(defaultWebsite);
    // The setting may come with or without its closing slash. An empty one becomes "/", which is
    // refused below because it has no https scheme.
    if (root.empty() || root.back() != '/') root += '/';
    // The website is checked on its own before the page's path is added: a setting with no host of its own
    // ("https://") would otherwise take the language's folder for one, and one with a query or a fragment would
    // swallow the path.
    const QUrl site(QString::fromStdString(root), QUrl::StrictMode);
    if (!site.isValid() || site.scheme() != QLatin1String("https") || site.host().isEmpty() || site.hasQuery() ||
        site.hasFragment()) {
        return std::nullopt;
    }
    const QUrl url(QString::fromStdString(root + scene::AppLanguage::supportPath()), QUrl::StrictMode);
    // The host is compared again with the path added, so the page cannot lie on another host than
    // the one just checked.
    if (!url.isValid() || url.host() != site.host()) return std::nullopt;
    return url.toString(QUrl::FullyEncoded).toStdString();
}

bool PasturePanel::hasFlockRoom() const { return circle::CircleHub::shared().snapshot().flock != nullptr; }

void PasturePanel::changed() {
    // A view may add or drop observers while it is told; the copy keeps the walk sound.
    std::vector<std::function<void()>> told = observers;
    for (const auto& observer : told) {
        // Calling an empty std::function would throw, so those are passed over.
        if (observer) observer();
    }
}

void PasturePanel::setShowingSettings(bool showing) {
    publish(showingSettings_, showing);
    if (!showing) {
        setShowingAccount(false);
        setConnection(false);
    }
}

void PasturePanel::select(const scene::Theme& theme) {
    publish(selection_, theme);
    // The preview starts with the new selection already in place.
    preview(theme);
}

std::optional<QKeySequence> PasturePanel::shortcut(const scene::Theme& theme) const {
    // The arrow keys belong to the neighbours of the selected scene, and none are given out while
    // writing_ is set.
    if (writing_) return std::nullopt;
    const auto offered = scene::Theme::offered();
    const auto found = std::find(offered.begin(), offered.end(), selection_);
    if (found == offered.end()) return std::nullopt;
    const std::size_t n = offered.size();
    const std::size_t i = static_cast<std::size_t>(found - offered.begin());
    if (offered[(i + 1) % n] == theme) return QKeySequence(Qt::Key_Right);
    // Adding n before taking 1 keeps the unsigned index from wrapping below zero: with 5 scenes
    // and the first selected, (0 + 5 - 1) % 5 = 4, the last. With two scenes the other one is both
    // neighbours and gets Right, which is tested first.
    if (offered[(i + n - 1) % n] == theme) return QKeySequence(Qt::Key_Left);
    return std::nullopt;
}

bool PasturePanel::isApplied(const scene::Theme& theme) const {
    if (controller_.windowOnly()) return false;
    // The controller has the theme as soon as its bake runs, so a scene counts as applied only
    // when no progress is reported. Until then applying() answers for it, if it is also the
    // selected one.
    return controller_.theme() == theme && !controller_.bakeProgress().has_value();
}

bool PasturePanel::applying() const {
    return !controller_.windowOnly() && controller_.theme() == selection_ && controller_.bakeProgress().has_value();
}

std::string PasturePanel::controlsTitle() const {
    // The order decides: a running bake, then a finished one, hide the offers to set. In a flock,
    // a shared scene is offered to all and another for this computer only.
    if (applying()) return L("准备壁纸…", "Preparing wallpaper…");
    if (applied()) return L("已设为壁纸", "Wallpaper set");
    if (!hasFlockRoom()) return L("设为壁纸", "Set as wallpaper");
    const auto shared = scene::Theme::sharedScenes();
    if (std::find(shared.begin(), shared.end(), selection_) != shared.end()) return L("同步壁纸", "Apply to all");
    return L("仅在本机设置", "Set on this computer");
}

std::optional<BakeEstimate::Passes> PasturePanel::bakePasses() const {
    BakeEstimate::Passes passes;
    bool baking = false;
    for (const auto& [display, host] : controller_.hosts()) {
        const std::optional<float> progress = host->bakeProgress();
        if (!progress) continue;
        baking = true;
        // A host reports a fraction, which is turned back into whole passes: 0.5 of 90 gives 45.
        // The total is at least 1, so a baking host always adds to the sum, and the clamp keeps
        // done within it.
        const int total = std::max(host->drawableSize().passes, 1);
        passes.total += total;
        passes.done += std::clamp(static_cast<int>(std::lround(*progress * total)), 0, total);
    }
    // No baking host is told apart from zero passes done: nullopt makes the estimate forget its
    // run.
    if (!baking) return std::nullopt;
    return passes;
}

std::optional<double> PasturePanel::bakeFraction() const {
    if (!applying()) return std::nullopt;
    const auto& passes = bakeEstimate_.passes();
    // While applying without a usable reading the answer is 0, not nullopt, which stands for no
    // bake of the selected scene.
    if (!passes || passes->total <= 0) return 0.0;
    return static_cast<double>(passes->done) / passes->total;
}

std::string PasturePanel::bakeDetail() const {
    if (!applying()) return {};
    const auto& passes = bakeEstimate_.passes();
    if (!passes) return {};
    std::string detail = L("已完成 {0}/{1} 遍", "{0} of {1} passes", std::to_string(passes->done),
                           std::to_string(passes->total));
    if (const std::optional<double> left = bakeEstimate_.secondsLeft()) {
        if (*left < 60) {
            detail += L(" · 不到一分钟", " · under a minute left");
        } else {
            // Minutes are rounded up, so 61 seconds reads as 2; times below 60 were handled above.
            const long minutes = std::lround(std::ceil(*left / 60));
            detail += L(" · 约剩 {0} 分钟", " · about {0} min left", std::to_string(minutes));
        }
    }
    return detail;
}

void PasturePanel::refresh(bool checkLogin) {
    // The login state is asked for only on request, and counts as off when no loginEnabled
    // function is set.
    if (checkLogin) login = loginEnabled ? loginEnabled() : false;
    // Every pass a screen's bake finishes comes through here while the window shows, and so is timed.
    const platform::Clock& clock =
        platform::RunLoop::hasMain() ? platform::RunLoop::main().clock() : platform::systemClock();
    // The reading must come before changed(), so that the observers see the new estimate.
    bakeEstimate_.sample(bakePasses(), clock.uptime());
    changed();
}

} // namespace fernlow::app
