/*
 * Reports Qt's screens as ScreenInfo values and folds bursts of screen signals into single
 * notices. Every connected signal ends in changed(), which posts one task to the run loop, and
 * that task calls the listener. No screen data is kept here: each query asks Qt afresh, so a
 * listener that calls screens() sees the layout as it is by then.
 */
#include "Wallpaper/Hosting/X11/QtScreenList.h"

#include "Platform/DesktopProbe.h"
#include "Wallpaper/Geometry/QtScreenSpace.h"

#include <QCursor>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>

namespace fernlow::wallpaper {

// context_ is the receiver of every connection, so they end with it and no lambda runs on a
// destroyed list. Screens already present raise no screenAdded, hence the loop at the end.
QtScreenList::QtScreenList(platform::RunLoop& loop) : loop_(loop), context_(std::make_unique<QObject>()) {
    auto* app = qGuiApp;
    QObject::connect(app, &QGuiApplication::screenAdded, context_.get(), [this](QScreen* screen) {
        watch(screen);
        changed();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, context_.get(), [this](QScreen*) { changed(); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, context_.get(), [this](QScreen*) { changed(); });
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
}

QtScreenList::~QtScreenList() = default;

void QtScreenList::watch(QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, context_.get(), [this](const QRect&) { changed(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, context_.get(), [this](const QRect&) { changed(); });
    QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, context_.get(), [this](qreal) { changed(); });
}

// The posted task can outlive the list. It holds self_ only weakly, so after destruction the lock
// fails and nothing is touched.
void QtScreenList::changed() {
    if (pending_) return;
    pending_ = true;
    std::weak_ptr<QtScreenList*> weak = self_;
    loop_.post([weak] {
        auto self = weak.lock();
        if (!self) return;
        (*self)->pending_ = false;
        // The flag is down before the listener runs, so a change raised during the call posts a
        // further task instead of being lost.
        if ((*self)->onChange_) (*self)->onChange_();
    });
}

void QtScreenList::setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

ScreenInfo::Point QtScreenList::pointerLocation() { return QtScreenSpace::screenPoint(QCursor::pos()); }

ScreenInfo QtScreenList::info(const QScreen& screen) {
    QRect primary = QtScreenSpace::primaryGeometry();
    // A rectangle of global coordinates in screen points: its bottom edge is measured up from the primary's.
    auto rect = [&primary](const QRect& r) {
        // With a 1920x1080 primary at (0, 0), a 1280x1024 screen at (1920, 0) gets x 1920 and y 0
        // + 1080 - (0 + 1024) = 56.
        return ScreenInfo::Rect{static_cast<double>(r.x() - primary.x()),
                                static_cast<double>(primary.y() + primary.height() - (r.y() + r.height())),
                                static_cast<double>(r.width()), static_cast<double>(r.height())};
    };
    ScreenInfo info;
    info.name = screen.name().toStdString();
    info.displayNumber = platform::DesktopProbe::displayNumberFor(info.name);
    info.frame = rect(screen.geometry());
    info.visibleFrame = rect(screen.availableGeometry());
    info.scale = screen.devicePixelRatio();
    return info;
}

std::vector<ScreenInfo> QtScreenList::screens() const {
    std::vector<ScreenInfo> list;
    QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) list.push_back(info(*screen));
    return list;
}

// Derives the number from the name just as info() does, so a ScreenInfo's displayNumber leads back
// to its screen. The first match wins, and Qt owns the result.
QScreen* QtScreenList::screen(std::uint32_t display) const {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (platform::DesktopProbe::displayNumberFor(screen->name().toStdString()) == display) return screen;
    }
    return nullptr;
}

} // namespace fernlow::wallpaper
