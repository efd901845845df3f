#include "App/Shell/Launch.h"

#include "App/Account/Commerce.h"
#include "App/Account/CommerceHubAccount.h"
#include "App/Portraits/SheepPortraitPainter.h"
#include "App/Shell/SystemAppearance.h"
#include "Circle/Hub/CircleHub.h"
#include "Circle/Hub/ScenePlayPort.h"
#include "Circle/Link/LiveLink.h"
#include "Circle/Link/PathWatch.h"
#include "Platform/DBus/SystemEventsDBus.h"
#include "Platform/Net/BeastHttpClient.h"
#include "Platform/Net/BeastWebSocket.h"
#include "Platform/Net/NetlinkPathMonitor.h"
#include "Platform/DBus/PortalReduceMotionSource.h"
#include "Platform/Qt/QtRunLoop.h"
#include "Platform/Secret/SecretServiceKeychain.h"
#include "Platform/Log.h"
#include "Platform/SerialQueue.h"
#include "Platform/Wayland/WaylandDisplay.h"
#include "Platform/X11/DesktopProbeX11.h"
#include "Platform/X11/X11StartupNotice.h"
#include "Render/Bake/BakeTree.h"
#include "SceneBase/Motion.h"
#include "Scene/SnowScene/ChristmasTree.h"
#include "Wallpaper/Hosting/HostedDesktop.h"
#include "Wallpaper/Hosting/X11/WallpaperDesktop.h"

#include <QApplication>

#include <cstdlib>

namespace fernlow::app {

namespace {

QtMessageHandler toolkitMessages = nullptr;

// Qt's X11 platform ends the program with exit code 1 once its connection breaks. In a Wayland session that
// connection is XWayland's, which the compositor takes with it when the session ends (a logout, swaymsg exit): that
// is a normal end, said as one, with exit code 0. XWayland gone while the compositor lives is still the fault Qt
// says it is.
void sessionEndMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("The X11 connection broke"))) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland && *wayland && platform::WaylandDisplay::compositorGone({}, 2.0)) {
            platform::logInfo("app", "XWayland ended with the Wayland session; the program quits");
            std::exit(0);
        }
    }
    if (toolkitMessages) toolkitMessages(type, context, message);
}

} // namespace

Launch::Launch(const LaunchOptions& options)
    : loop_(std::make_unique<platform::QtRunLoop>()), startupId_(options.startupId) {
    platform::RunLoop::setMain(loop_.get());
    toolkitMessages = qInstallMessageHandler(&sessionEndMessages);
    circle::PathWatch::setMonitorFactory([] { return std::make_unique<platform::NetlinkPathMonitor>(); });
    circle::LiveLink::setClientFactory([] { return std::make_shared<platform::BeastWebSocketClient>(); });
    // The pairing service and the relay's health checks go through the process's HTTPS client.
    http_ = std::make_unique<platform::BeastHttpClient>();
    platform::HttpClient::setShared(http_.get());

    // The pasture's memberships (secrets and tickets) live in the keyring, reached only from a worker of their own;
    // the worker finishes its writes before the loop goes.
    keyring_ = std::make_unique<platform::SecretServiceKeychain>();
    // The account session reaches the same store, so that every keyring call of the process ends, or is cancelled,
    // here, before the run loop its answers go to and the libraries it calls are gone.
    platform::Keychain::setShared(keyring_.get());
    keyringWorker_ = std::make_unique<platform::SerialQueue>("keyring");
    circle::CircleHub::sharedEnvironment().secrets = std::make_shared<circle::SecretShelf>(
        *keyring_, platform::KeychainItem{std::string(FERNLOW_BUNDLE_ID) + ".circle", "memberships"},
        [worker = keyringWorker_.get()](circle::SecretShelf::Job job) { worker->async(std::move(job)); });

    // The settings portal where the desktop serves one; KDE's kdeglobals or GNOME's settings where it does not.
    motion_ = platform::PortalReduceMotionSource::forThisDesktop();
    scene::Motion::setSource(motion_.get());
    scene::Motion::watch();
    // The panels' light or dark look and the accent follow the desktop's, also while a panel is open.
    appearance_ = std::make_unique<SystemAppearance>();

    // The renderer does not link the scenes, so the snow scene's fir tree is handed to the baker here, once, as a
    // grower: only a christmas-kind bake grows it, and the meadows of the other themes never hold it.
    render::BakeTree::installGrower([] {
        const scene::ChristmasTree fir(scene::ChristmasTree::standardSeed);
        return render::BakeTree::grown(fir.base, fir.sprays, fir.lumps, fir.lamps);
    });
    // Sheep portraits are rendered by the meadow's own stages when a GPU context can be had.
    SheepPortraitPainter::setRenderer(SheepPortraitPainter::gpuRenderer());

    // The pasture hub follows the same system events as the desktop, and asks X11 how long the user has been idle
    // for its presence.
    systemEvents_ = std::make_unique<platform::SystemEventsDBus>();
    if (auto opened = platform::DesktopProbeX11::open()) idleProbe_ = std::move(opened.value());
    circle::CircleHub::Environment& hub = circle::CircleHub::sharedEnvironment();
    hub.systemEvents = systemEvents_.get();
    // One port joins the hub and the pasture scenes: the hub plays through it and installs its hooks in it, and
    // every scene the desktop and the preview make reports to it.
    scenePort_ = std::make_shared<circle::ScenePlayPort>();
    hub.play = scenePort_;
    if (idleProbe_) hub.idleSeconds = [probe = idleProbe_.get()] { return probe->idleSeconds(); };
    // The hub keeps a copy of its environment, so the account is in it before the hub is first asked for.
    // A preview leaves the saved sign-in and the browser alone; the session learns it before anything starts it.
    Commerce::shared().setPreviewOnly(options.previewOnly);
    hub.account = std::make_shared<CommerceHubAccount>(Commerce::shared());
    CommerceHubAccount::connect(Commerce::shared(), circle::CircleHub::shared());
    Commerce::shared().observe(*systemEvents_);

    platform::SystemEvents* events = systemEvents_.get();
    const bool previewOnly = options.previewOnly;
    const wallpaper::HostPlatform platform = wallpaper::HostPlatform::detect(options.forceX11);
    std::shared_ptr<scene::PastureReports> reports = scenePort_;
    delegate_ = std::make_unique<AppDelegate>(options, [previewOnly, events, platform,
                                                        reports](scene::Settings& settings) {
        wallpaper::WallpaperDesktop::Options desktop;
        desktop.previewOnly = previewOnly;
        desktop.systemEvents = events;
        desktop.reports = reports;
        // The compositor ending is the session ending: the program quits as at a logout.
        return wallpaper::HostedDesktop::makeController(platform, settings, desktop,
                                                        [] { QCoreApplication::exit(0); });
    });
    delegate_->hostPlatform = platform;
    // Connected for as long as the delegate exists.
    lifetime_ = std::make_unique<QObject>();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, lifetime_.get(),
                     [this] { delegate_->applicationWillTerminate(); });
}

std::shared_ptr<scene::PastureReports> Launch::sceneReports() const { return scenePort_; }

Launch::~Launch() {
    lifetime_.reset();
    delegate_.reset();
    appearance_.reset();
    scene::Motion::setSource(nullptr);
    // The worker's last writes end before the keyring and the loop go.
    keyringWorker_.reset();
    platform::Keychain::setShared(nullptr);
    platform::HttpClient::setShared(nullptr);
    platform::RunLoop::setMain(nullptr);
    qInstallMessageHandler(toolkitMessages);
}

int Launch::run() {
    if (!delegate_->applicationDidFinishLaunching()) return 1;
    // Qt ends the launcher's startup sequence when it maps its first window; a start that opens none of its own
    // (a login item, --no-welcome) ends it here, or the launcher's spinner would turn until it gives up. Under
    // Wayland the meadow's surfaces are not Qt's, so the same holds through XWayland.
    if (delegate_->firstWindow() == LaunchRules::FirstWindow::none && !startupId_.empty() &&
        platform::X11StartupNotice::endOnApplicationDisplay(startupId_))
        platform::logInfo("app", "Ended the launcher's startup sequence, as no window opens");
    const int code = QApplication::exec();
    delegate_->applicationWillTerminate();
    return code;
}

} // namespace fernlow::app
