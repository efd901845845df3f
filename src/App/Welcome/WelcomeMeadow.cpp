/*
 * Runs a demo meadow in a widget: a timer steps the simulation, each frame is composed from baked
 * layers or painted without them, and mouse and accessibility input become pointer calls on the
 * simulation. updateFlow takes in the view's state and starts, wakes or stops the timer. A tick
 * picks its rate, waits for the theme's layers, steps the scene, composes it and asks for a
 * repaint. A background bake holds the ticks back and wakes them when it ends, and a theme whose
 * bake was refused is painted from then on.
 */
#include "App/Welcome/WelcomeMeadow.h"

#include "App/Stage/SceneStageGpuRenderer.h"
#include "App/Welcome/DemoMeadow.h"
#include "App/Welcome/DemoMeadowPainter.h"
#include "App/Art/WelcomeArt.h"
#include "App/Welcome/WelcomeFlow.h"
#include "App/Welcome/WelcomePlates.h"
#include "SceneBase/Text.h"
#include "SceneBase/Theme.h"
#include "Platform/Log.h"
#include "Render/Bake/PlateCache.h"
#include "Render/Gpu/ResourceBundle.h"
#include "Scene/Pasture/Simulation.h"
#include "Wallpaper/Bake/GpuMeadowBakery.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <limits>

namespace fernlow::app {

using scene::float2;
using scene::L;

// A name tag over a demo friend's sheep; it fades while the sheep plays.
class WelcomeMeadow::Tag : public QLabel {
public:
    Tag(const QString& text, QWidget* parent) : QLabel(text, parent) {
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        setFont(font);
        setAlignment(Qt::AlignCenter);
        adjustSize();
        // placeTags reads this size to centre the tag and find its top; the tag does not grow with
        // the meadow.
        resize(width(), std::max(height(), 20));
    }
    double alpha = 1;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(std::clamp(alpha, 0.0, 1.0));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 97));
        p.drawRoundedRect(rect(), 8, 8);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The user's own tag has no onClick, so its press takes QLabel's default course.
        if (onClick) {
            onClick();
            event->accept();
        } else {
            QLabel::mousePressEvent(event);
        }
    }
};

namespace {

// The meadow reads as one button to assistive technologies; pressing it does what a click on the right spot would.
class MeadowAccessible final : public QAccessibleWidget {
public:
    explicit MeadowAccessible(WelcomeMeadow* meadow) : QAccessibleWidget(meadow, QAccessible::Button) {}
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) static_cast<WelcomeMeadow*>(widget())->accessibilityPress();
    }
};

QAccessibleInterface* meadowAccessible(const QString&, QObject* object) {
    auto* meadow = dynamic_cast<WelcomeMeadow*>(object);
    // Null for other objects leaves them to the other accessibility factories.
    return meadow ? new MeadowAccessible(meadow) : nullptr;
}

} // namespace

// meadowFor uses these settings both to look in the bakery's cache and to start a bake, so the two
// must stay the same for a stored bake to be found again.
render::BakeSettings WelcomeMeadow::bakeSettings() {
    render::BakeSettings settings;
    settings.width = drawableWidth;
    settings.height = drawableHeight;
    settings.passes = bakePasses;
    settings.seed = 7;
    settings.gallery = false;
    return settings;
}

WelcomeMeadow::WelcomeMeadow(WelcomeFlow& flow, QWidget* parent) : WelcomeMeadow(flow, Services(), parent) {}

// Fills in the services the caller left empty, so a supplied one wins. With neither a GPU nor
// supplied services, composes stays false and the meadow is painted. The page showing now settles
// which demo meadow this widget runs.
WelcomeMeadow::WelcomeMeadow(WelcomeFlow& flow, Services services, QWidget* parent)
    : QWidget(parent), flow_(flow),
      sim_(flow.page() == WelcomeFlow::Page::friends ? flow.friendMeadow() : flow.meadow()),
      services_(std::move(services)) {
    bakery_ = services_.bakery;
    if (!bakery_ && flow_.gpu() && platform::RunLoop::hasMain()) {
        ownBakery_ = std::make_unique<wallpaper::GpuMeadowBakery>(flow_.gpu(), platform::RunLoop::main());
        bakery_ = ownBakery_.get();
    }
    if (!services_.bundled && flow_.gpu()) {
        std::shared_ptr<const render::GPU> gpu = flow_.gpu();
        services_.bundled = [gpu](const scene::Theme& theme) -> std::optional<render::Meadow> {
            for (const std::filesystem::path& root : render::ResourceBundle::main().folders) {
                const std::filesystem::path folder = root / WelcomePlates::folder;
                std::error_code error;
                // A root without the folder, or with a set that cannot be used, leads on to the
                // next root. The error code keeps a failing check from throwing.
                if (!std::filesystem::is_directory(folder, error)) continue;
                std::optional<render::Meadow> meadow =
                    render::PlateCache::load(*gpu, WelcomePlates::settings(), theme, folder);
                if (meadow && usableBundled(*meadow)) return meadow;
            }
            return std::nullopt;
        };
    }
    if (!services_.makeRenderer && flow_.gpu()) {
        std::shared_ptr<const render::GPU> gpu = flow_.gpu();
        services_.makeRenderer = [gpu] { return std::make_unique<SceneStageGpuRenderer>(gpu); };
    }
    setMouseTracking(true);
    // Qt does not clear the widget before painting, so each branch of paintEvent has to cover all
    // of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The static runs its initialiser once, so the factory is installed once for the process
    // however many meadows are made.
    static const bool installed = [] {
        QAccessible::installFactory(meadowAccessible);
        return true;
    }();
    (void)installed;
    if (std::optional<QImage> guide = WelcomeArt::load("guide")) hint_ = *guide;
    setAccessibleName(QString::fromStdString(sim_.nuzzleDemo()
                                                 ? L("轻点小羊蹭一蹭，长按依偎", "Click a sheep to nuzzle, hold to snuggle")
                                                 : L("拉下云朵，变成一只羊", "Pull a cloud down to make a sheep")));
    if (sim_.nuzzleDemo() && !flow_.pairPreview) {
        for (const circle::CircleMember& member : sim_.circle.members) {
            auto* tag = new Tag(QString::fromStdString("  " + member.name + "  "), this);
            if (!sim_.circle.me || member.id != *sim_.circle.me) {
                const std::string id = member.id;
                tag->onClick = [this, id] { clickLabel(id); };
                tag->setCursor(Qt::PointingHandCursor);
            }
            // Hidden until placeTags finds a spot on the screen for the member's sheep.
            tag->hide();
            nameTags_[member.id] = tag;
        }
    }
}

WelcomeMeadow::~WelcomeMeadow() {
    // Released first, so that a bake callback still to come finds the weak pointer expired instead
    // of a widget being torn down.
    ticket_.reset();
    stop();
}

// Asks the sources in turn: the layers already held, the bundled set, the bakery's cache, then a
// new bake. Null means there is nothing to draw with at this moment; callers ask composes whether
// to wait or to paint.
const render::Meadow* WelcomeMeadow::meadowFor(const scene::Theme& theme) {
    if (auto found = meadows_.find(theme.id); found != meadows_.end()) return &found->second;
    // One bake at a time: while it runs, a theme not yet held gets null without another search of
    // the bundled folders or the cache.
    if (pending_) return nullptr;
    if (services_.bundled) {
        if (std::optional<render::Meadow> bundled = services_.bundled(theme); bundled && usableBundled(*bundled)) {
            return &meadows_.insert_or_assign(theme.id, *bundled).first->second;
        }
    }
    // A theme the GPU refused is not tried again by this widget.
    if (!bakery_ || failed_.count(theme.id)) return nullptr;
    if (std::optional<render::Meadow> cached = bakery_->cached(bakeSettings(), theme)) {
        return &meadows_.insert_or_assign(theme.id, *cached).first->second;
    }
    // Baked once, in the background, one pass at a time; the frames wait for it.
    pending_ = bakery_->start(bakeSettings(), theme);
    runBake();
    // runBake may already have failed or finished. If passes remain, the ticks rest until it calls
    // unpause; with paused_ set, setRate just cancels the timer.
    if (pending_ && display_) {
        paused_ = true;
        setRate(fps_ > 0 ? fps_ : 60);
    }
    return nullptr;
}

bool WelcomeMeadow::usableBundled(const render::Meadow& meadow) {
    // A set without its live blades would show bare turf where the compositor leaves the near grass to them.
    return meadow.blades || meadow.holdsLiveZone;
}

bool WelcomeMeadow::composes(const scene::Theme& theme) const {
    return (bakery_ || services_.bundled) && !failed_.count(theme.id);
}

// Each call either encodes one pass or takes over the finished layers. The pass's callback
// schedules the next call, which keeps the chain going until the bake is complete or a pass is
// refused.
void WelcomeMeadow::runBake() {
    if (!pending_) return;
    if (pending_->isComplete()) {
        meadows_.insert_or_assign(pending_->theme().id, pending_->meadow());
        pending_->store();
        pending_.reset();
        // With reduced motion a still scene would pause again before drawing; this makes it draw
        // once with the new layers.
        needsFrame_ = true;
        unpause();
        return;
    }
    // Both pointers are weak because the widget may be destroyed, or updateFlow may drop the bake,
    // before the callback runs.
    std::weak_ptr<WelcomeMeadow*> weak = ticket_;
    std::weak_ptr<wallpaper::MeadowBake> bake = pending_;
    const bool encoded = pending_->encodePass([weak, bake] {
        // The next pass a moment later, so that the frames of the painted meadow get their turns in between.
        platform::RunLoop::main().after(0.006, [weak, bake] {
            auto self = weak.lock();
            auto running = bake.lock();
            // The bake must still be the current one, or a late callback would drive a bake this
            // widget has given up.
            if (self && running && (*self)->pending_ == running) (*self)->runBake();
        });
    });
    if (!encoded) {
        platform::logWarning("welcome", "The welcome meadow of " + pending_->theme().id +
                                            " could not be baked: the GPU took no pass");
        failed_.insert(pending_->theme().id);
        pending_.reset();
        // The painted meadow stands in for a theme the GPU will not bake.
        unpause();
    }
}

// Leaves composed_ empty when the layers, the renderer or the drawing fails to come; paintEvent
// and grabFrame take that as the sign to do without it.
void WelcomeMeadow::compose() {
    const render::Meadow* meadow = composes(sim_.theme) ? meadowFor(sim_.theme) : nullptr;
    if (!meadow) {
        composed_ = QImage();
        return;
    }
    if (!renderer_ && services_.makeRenderer) renderer_ = services_.makeRenderer();
    if (!renderer_) {
        composed_ = QImage();
        return;
    }
    // Drawn at a fixed size whatever the widget's; the painting stretches it to fit.
    std::optional<QImage> drawn = renderer_->draw(sim_.frame(2.0f), *meadow, drawableWidth, drawableHeight);
    composed_ = drawn ? *drawn : QImage();
}

QLabel* WelcomeMeadow::nameTag(const std::string& member) const {
    auto found = nameTags_.find(member);
    return found == nameTags_.end() ? nullptr : found->second;
}

// Goes by fractions of the widget: x 300 in a width of 600 is 0.5, which is 280 in a scene 560
// wide. A widget without width or height gives 0 instead of dividing by it.
float2 WelcomeMeadow::scenePoint(QPointF position, QSizeF size, float2 sceneSize) {
    const double u = size.width() > 0 ? position.x() / size.width() : 0;
    const double v = size.height() > 0 ? position.y() / size.height() : 0;
    return float2{static_cast<float>(sceneSize.x * u), static_cast<float>(sceneSize.y * v)};
}

// Tells a click on a cloud from a drag by the distance moved. From (100, 60) to (103, 64) is 5,
// under 8, so the release becomes (103, 273); to (106, 68) is 10, so the real point stands.
float2 WelcomeMeadow::releasePoint(std::optional<float2> pressedCloud, float2 at) {
    if (pressedCloud) {
        const float dx = at.x - pressedCloud->x, dy = at.y - pressedCloud->y;
        if (std::sqrt(dx * dx + dy * dy) < 8) return float2{at.x, 273};
    }
    return at;
}

float2 WelcomeMeadow::point(QPointF position) const { return scenePoint(position, QSizeF(size()), sim_.size); }

void WelcomeMeadow::updateFlow(bool snow, bool intro, bool active, bool reduce) {
    active_ = active;
    intro_ = intro;
    reduce_ = reduce;
    // Compares counts rather than a flag, so a second request with the same reply is seen too.
    // Several requests between two calls lead to one rehearsal, with the latest reply.
    if (sim_.nuzzleDemo() && flow_.pairPreview && flow_.rehearsal() != rehearsal_) {
        rehearsal_ = flow_.rehearsal();
        DemoMeadow::rehearseNuzzle(sim_, flow_.reply());
    }
    const scene::Theme& wanted = snow ? scene::Theme::firstSnow() : scene::Theme::golden();
    if (wanted.id != sim_.theme.id) {
        // The bake of the theme left behind is of no use now.
        pending_.reset();
        // last_ is 0 until a tick has stepped the scene since the last start or pause, and then
        // the theme changes without a fade.
        transition_ = !reduce_ && last_ > 0;
        // Grabbed before changeWeather, while the composed frame and the simulation still show the
        // old theme.
        if (transition_) fadeFrom_ = grabFrame();
        sim_.changeWeather(wanted);
    }
    needsFrame_ = true;
    // An inactive window still gets its first frame: the timer runs until one has been presented,
    // and tick then stops it.
    if (!active_ && hasPresented_) {
        stop();
    } else {
        start();
        // start returns early when the display is already on, so a paused one has to be woken
        // separately.
        unpause();
    }
    QWidget::update();
}

void WelcomeMeadow::start() {
    if (display_ || !inWindow_ || (!active_ && hasPresented_)) return;
    display_ = true;
    paused_ = false;
    // No rate is chosen yet, so the first chooseRate counts as a change and sets its own.
    fps_ = 0;
    setRate(60);
}

// Replaces the timer. With display_ off or paused_ on it leaves none running, so callers change
// those flags before the call. It does not touch fps_, from which unpause later restores the rate.
void WelcomeMeadow::setRate(int fps) {
    if (!platform::RunLoop::hasMain()) return;
    platform::RunLoop& loop = platform::RunLoop::main();
    if (timer_ != platform::RunLoop::noTimer) loop.cancel(timer_);
    timer_ = platform::RunLoop::noTimer;
    if (!display_ || paused_) return;
    timer_ = loop.every(1.0 / fps, [this] { tick(platform::RunLoop::main().clock().uptime()); });
}

void WelcomeMeadow::unpause() {
    if (!display_ || !paused_) return;
    paused_ = false;
    setRate(fps_ > 0 ? fps_ : 60);
}

void WelcomeMeadow::stop() {
    if (timer_ != platform::RunLoop::noTimer && platform::RunLoop::hasMain()) platform::RunLoop::main().cancel(timer_);
    timer_ = platform::RunLoop::noTimer;
    display_ = false;
    paused_ = false;
    // A gesture cut short by hiding or deactivation must not carry on at the next start; a dragged
    // cloud is let go at a point outside the scene.
    if (sim_.nuzzleDemo()) {
        sim_.cancelGesture();
    } else if (sim_.isDragging()) {
        sim_.pointerUp(float2{-1, -1});
    }
    sim_.pointerMoved(std::nullopt);
    pressedCloud_.reset();
    // Makes the next tick take one ordinary frame instead of the whole time away.
    last_ = 0;
}

// Without reduced motion, or with a frame owed, the rate is 60 for a busy or lively scene and 30
// for a calm one. With reduced motion it is 60 while the scene is busy or a nuzzle demo is lively;
// otherwise the timer pauses, and false tells tick to do nothing until something calls unpause.
bool WelcomeMeadow::chooseRate(bool busy) {
    int rate;
    if (!reduce_ || needsFrame_) {
        rate = busy || sim_.isLively() ? 60 : 30;
    } else if (busy) {
        rate = 60;
    } else if (!sim_.nuzzleDemo() || !sim_.isLively()) {
        last_ = 0;
        paused_ = true;
        setRate(fps_ > 0 ? fps_ : 30);
        return false;
    } else {
        rate = 60;
    }
    if (rate != fps_) {
        fps_ = rate;
        setRate(rate);
    }
    return true;
}

void WelcomeMeadow::tick(double timestamp) {
    if (!display_ || (!active_ && hasPresented_) || pending_ || width() <= 0 || height() <= 0) return;
    bool busy = sim_.isDragging() || !sim_.sky().blobs().empty();
    // A sheep whose spawn is still below 1 keeps the scene at the full rate.
    for (const auto& sheep : sim_.flock().sheep()) busy = busy || (sheep && sheep->spawn < 1);
    if (!chooseRate(busy)) return;
    // Until the layers of the scene's theme are there, the scene waits: what is not drawn does not happen. A bake
    // the GPU refuses leaves the painted meadow to stand in from then on.
    if (composes(sim_.theme)) {
        const render::Meadow* layers = meadowFor(sim_.theme);
        // Asked again because meadowFor may just have started a bake that the GPU refused; the
        // tick then goes on to the painted meadow.
        if (!layers && composes(sim_.theme)) return;
    }

    double dt = 1.0 / 60;
    // A long gap counts as 0.1 seconds, so the scene falls behind instead of leaping ahead.
    if (last_ != 0) dt = std::clamp(timestamp - last_, 0.0, 0.1);
    last_ = timestamp;
    // Splits the time into steps of about a sixtieth at most: 0.05 seconds gives 3 and the
    // longest, 0.1, gives 6. The small subtraction keeps a rounding error just above a whole
    // number from adding a step, and a dt of 0 still makes one.
    const int steps = std::max(1, static_cast<int>(std::ceil(60 * dt - 1e-9)));
    for (int i = 0; i < steps; ++i) sim_.step(static_cast<float>(dt / steps));

    if (!sim_.nuzzleDemo() && !sim_.flock().sheep().empty()) {
        const scene::Sheep& newest = *sim_.flock().sheep().back();
        // The remembered id lets each new sheep report its landing once, and relies on later sheep
        // having higher ids.
        if (newest.born >= 0 && newest.id > lastBornID_) {
            lastBornID_ = newest.id;
            flow_.setLanded(true);
        }
    }
    if (transition_) {
        // The fade's clock starts at the first tick to get this far, after any wait for the new
        // layers, so a bake does not use up the half second.
        fadeStart_ = timestamp;
        transition_ = false;
    }
    if (!fadeFrom_.isNull() && timestamp - fadeStart_ >= 0.5) fadeFrom_ = QImage();
    // Falls in a straight line from 1 to 0: 0.125 seconds in, the old frame still has an opacity
    // of 0.75.
    fadeOpacity_ = fadeFrom_.isNull() ? 0 : 1 - (timestamp - fadeStart_) / 0.5;
    needsFrame_ = false;
    compose();
    placeTags(dt);
    placeHint();
    QWidget::update();
    hasPresented_ = true;
    if (!active_) stop();
}

void WelcomeMeadow::placeTags(double dt) {
    // The share of the remaining gap closed in this tick: about 0.18 at 60 frames a second. At the
    // longest dt it would be 1.1, and the cap stops the alpha from overshooting.
    const double blend = std::min(11 * dt, 1.0);
    const double W = width(), H = height();
    for (auto& [member, tag] : nameTags_) {
        const std::shared_ptr<scene::Sheep> sheep = sim_.player(member);
        if (!sheep) continue;
        const std::optional<scene::Simulation::SheepSpot> spot = sim_.screenSpot(*sheep);
        if (!spot) continue;
        const double x = std::round(W * spot->feet.x / sim_.size.x - 0.5 * tag->width());
        // The tag's lower edge lies 1.04 ppm above the feet, worked out in scene units and then
        // scaled to the widget.
        const double bottom = std::round(H * (spot->feet.y - 1.04 * spot->ppm) / sim_.size.y);
        tag->move(static_cast<int>(x), static_cast<int>(bottom) - tag->height());
        const double target = sheep->play.busy() ? 0 : 1;
        tag->alpha += blend * (target - tag->alpha);
        // Hidden rather than merely transparent, so a faded tag does not catch clicks meant for
        // the meadow.
        tag->setVisible(tag->alpha > 0.01);
        tag->update();
    }
}

// The cloud nearest the middle of the intro's 560-point sky: the one the hint points at and a keyboard press pulls.
const scene::Cloud* WelcomeMeadow::middleCloud() const {
    const scene::Cloud* chosen = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const scene::Cloud& cloud : sim_.sky().clouds()) {
        const float distance = std::fabs(cloud.center.x - 280);
        // On a tie the earlier cloud stays. Without clouds the result is null, which is why both
        // callers check for an empty sky first.
        if (distance < best) {
            best = distance;
            chosen = &cloud;
        }
    }
    return chosen;
}

void WelcomeMeadow::placeHint() {
    hintShown_ = intro_ && !flow_.landed() && sim_.sky().blobs().empty() && !hint_.isNull();
    if (!hintShown_ || sim_.sky().clouds().empty()) return;
    const scene::Cloud* chosen = middleCloud();
    // Swings 3 scene units either way about once in 2.9 seconds of scene time; with reduced motion
    // the hint stays still.
    const double bob = reduce_ ? 0 : 3 * std::sin(2.2 * sim_.time);
    hintCenter_ = QPointF(width() * chosen->center.x / 560.0, height() * (chosen->center.y + 90 - bob) / 386.0);
}

void WelcomeMeadow::clickLabel(const std::string& member) {
    // The touch starts from the user's own sheep, so it needs one, and a click on the user's own
    // name does nothing.
    if (!sim_.circle.me || member == *sim_.circle.me) return;
    flow_.setGreeted(member == "studio-may" ? 1 : 2);
    sim_.playTouch(*sim_.circle.me, member, false);
    unpause();
}

bool WelcomeMeadow::accessibilityPress() {
    if (sim_.nuzzleDemo()) {
        // The touch needs both sheep, but the flow records the greeting even when one is absent.
        if (sim_.circle.me && sim_.player(*sim_.circle.me) && sim_.player("studio-may")) {
            sim_.cancelGesture();
            sim_.playTouch(*sim_.circle.me, "studio-may", false);
        }
        flow_.setGreeted(1);
        unpause();
        return true;
    }
    if (sim_.sky().clouds().empty()) return false;
    const scene::Cloud* chosen = middleCloud();
    float2 press = chosen->center;
    // Aims at the first puff rather than the cloud's centre; its offset is in cloud units and is
    // scaled to scene units first.
    if (!chosen->puffs.empty()) {
        press = float2{press.x + DemoMeadow::cloudUnit * chosen->puffs[0].offset.x,
                       press.y + DemoMeadow::cloudUnit * chosen->puffs[0].offset.y};
    }
    if (!sim_.pointerDown(press)) return false;
    // Press and release in one go, ending at the same height that releasePoint gives a clicked
    // cloud.
    sim_.pointerUp(float2{press.x, 273});
    unpause();
    return true;
}

void WelcomeMeadow::pointerCursor() { setCursor(sim_.pointer().hovered() ? Qt::OpenHandCursor : Qt::ArrowCursor); }

void WelcomeMeadow::mouseMoveEvent(QMouseEvent* event) {
    const float2 at = point(event->position());
    // While the left button is down, moves go to the drag and the hover is left alone.
    if (event->buttons() & Qt::LeftButton) {
        sim_.pointerDragged(at);
        return;
    }
    if (sim_.isDragging()) return;
    sim_.pointerMoved(at);
    pointerCursor();
}

void WelcomeMeadow::leaveEvent(QEvent*) {
    // Qt keeps sending moves to the pressed widget outside its bounds, so a drag goes on there.
    if (sim_.isDragging()) return;
    sim_.pointerMoved(std::nullopt);
    setCursor(Qt::ArrowCursor);
}

void WelcomeMeadow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const float2 at = point(event->position());
    // Brings the hover to the pressed point first, as the cloud test below reads it.
    sim_.pointerMoved(at);
    if (sim_.nuzzleDemo()) {
        const std::optional<scene::HitTarget> hit = sim_.hitTest(at);
        if (!hit || hit->kind() != scene::HitTarget::Kind::sheep) return;
        const int id = hit->payload();
        std::shared_ptr<scene::Sheep> sheep;
        for (const auto& candidate : sim_.flock().sheep()) {
            if (candidate && candidate->id == id) sheep = candidate;
        }
        if (!sheep || !sheep->member) return;
        if (sim_.circle.me && *sheep->member == *sim_.circle.me) {
            // The request goes through the flow and comes back as a new rehearsal count in
            // updateFlow, so no drag starts here.
            if (flow_.pairPreview) flow_.tryNuzzle(true);
            return;
        }
        flow_.setGreeted(*sheep->member == "studio-may" ? 1 : 2);
    }
    if (sim_.pointerDown(at)) {
        const std::optional<scene::HitTarget>& hovered = sim_.pointer().hovered();
        // Keeps the point pressed, not the cloud's centre; the release measures its movement from
        // here.
        if (hovered && hovered->kind() == scene::HitTarget::Kind::cloud) pressedCloud_ = at;
        setCursor(Qt::ClosedHandCursor);
        unpause();
    }
}

void WelcomeMeadow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const float2 at = point(event->position());
    const float2 release = releasePoint(pressedCloud_, at);
    pressedCloud_.reset();
    sim_.pointerUp(release);
    // The release may have been moved down to 273, so the hover is set back to where the mouse
    // really is.
    sim_.pointerMoved(at);
    pointerCursor();
    needsFrame_ = true;
    unpause();
}

void WelcomeMeadow::showEvent(QShowEvent*) {
    // Set before start, which refuses to run outside a window.
    inWindow_ = true;
    start();
}

void WelcomeMeadow::hideEvent(QHideEvent*) {
    inWindow_ = false;
    stop();
}

void WelcomeMeadow::resizeEvent(QResizeEvent*) { needsFrame_ = true; }

QImage WelcomeMeadow::grabFrame() const {
    // At least one pixel each way, since a painter cannot draw on an empty image.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&image);
    if (!composed_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(image.rect()), composed_);
    } else {
        DemoMeadowPainter::draw(p, sim_, QSizeF(image.size()));
    }
    return image;
}

void WelcomeMeadow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!composed_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(rect()), composed_);
    } else if (!composes(sim_.theme)) {
        DemoMeadowPainter::draw(p, sim_, QSizeF(size()));
    } else {
        // The layers are on their way: an empty stage rather than a meadow that is not the one to come.
        p.fillRect(rect(), palette().color(QPalette::Window));
    }
    // The old theme's frame lies over the new one and thins out.
    if (!fadeFrom_.isNull() && fadeOpacity_ > 0) {
        p.setOpacity(fadeOpacity_);
        p.drawImage(rect(), fadeFrom_);
        p.setOpacity(1);
    }
    if (hintShown_) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The hint picture is drawn as large as the widget, so centring it on the hint point
        // shifts the whole picture and may push part of it out of view.
        const QRectF frame(hintCenter_.x() - width() / 2.0, hintCenter_.y() - height() / 2.0, width(), height());
        p.drawImage(frame, hint_);
    }
}

} // namespace fernlow::app
