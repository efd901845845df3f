#include "App/AppDelegate.h"
#include "App/LaunchOptions.h"
#include "App/LaunchRules.h"
#include "App/NuzzlePreviewDelegate.h"
#include "App/QuitSignals.h"
#include "Circle/Hub/CircleHub.h"
#include "Circle/Link/LiveLink.h"
#include "Circle/Link/PathWatch.h"
#include "Platform/Audio/PortAudioOutput.h"
#include "Platform/DBus/SystemEventsDBus.h"
#include "Platform/Log.h"
#include "Platform/Net/BeastHttpClient.h"
#include "Platform/Net/BeastWebSocket.h"
#include "Platform/Net/NetlinkPathMonitor.h"
#include "Platform/Qt/GnomeReduceMotionSource.h"
#include "Platform/Qt/QtRunLoop.h"
#include "Platform/Qt/QtUrlHandoff.h"
#include "Platform/X11/DesktopProbeX11.h"
#include "Render/BakeTree.h"
#include "Scene/Base/Motion.h"
#include "Scene/ChristmasTree.h"
#include "Wallpaper/WallpaperDesktop.h"

#include <QApplication>

#include <cstdio>
#include <memory>

using namespace fernlow;

namespace {

constexpr std::string_view category = "app";

// The single instance: true when this start handed its arguments to the running one and should end now.
bool handedOver(std::unique_ptr<platform::QtUrlHandoff>& handoff, const app::LaunchOptions& options, int& exitCode) {
    platform::Result<std::filesystem::path> folder = platform::QtUrlHandoff::defaultFolder();
    if (!folder) {
        platform::logWarning(category, "Running without a single instance: " + folder.error().message);
        return false;
    }
    handoff = std::make_unique<platform::QtUrlHandoff>(folder.value());
    platform::Result<platform::UrlHandoff::Claim> claim = handoff->claim(options.arguments);
    if (claim) {
        if (claim.value() == platform::UrlHandoff::Claim::running) return false;
        exitCode = 0;
        return true;
    }
    if (claim.error().is(std::errc::device_or_resource_busy)) {
        std::fprintf(stderr, "fernlow: Fernlow is already running, but %s\n", claim.error().message.c_str());
        exitCode = 1;
        return true;
    }
    platform::logWarning(category, "Running without a single instance: " + claim.error().message);
    handoff.reset();
    return false;
}

int runApplication(QApplication& application, const app::LaunchOptions& options, platform::QtUrlHandoff* handoff) {
    platform::QtRunLoop loop;
    platform::RunLoop::setMain(&loop);
    circle::PathWatch::setMonitorFactory([] { return std::make_unique<platform::NetlinkPathMonitor>(); });
    circle::LiveLink::setClientFactory([] { return std::make_shared<platform::BeastWebSocketClient>(); });
    // The pairing service and the relay's health checks go through the process's HTTPS client.
    platform::BeastHttpClient http;
    platform::HttpClient::setShared(&http);

    platform::GnomeReduceMotionSource motion;
    scene::Motion::setSource(&motion);
    scene::Motion::watch();

    // The renderer does not link the scenes, so the snow scene's fir tree is handed to the baker here, once.
    const scene::ChristmasTree& fir = scene::ChristmasTree::standard();
    render::BakeTree::install(render::BakeTree::grown(fir.base, fir.sprays, fir.lumps, fir.lamps));

    int code = 0;
    if (app::LaunchRules::chooseDelegate(FERNLOW_BUNDLE_ID, options) == app::LaunchRules::Delegate::nuzzlePreview) {
        app::NuzzlePreviewDelegate preview;
        app::QuitSignals quitSignals([](int) { QCoreApplication::quit(); });
        preview.applicationDidFinishLaunching();
        code = application.exec();
    } else {
        // The pasture hub follows the same system events as the desktop, and asks X11 how long the user has
        // been idle for its presence.
        platform::SystemEventsDBus systemEvents;
        std::unique_ptr<platform::DesktopProbeX11> idleProbe;
        if (auto opened = platform::DesktopProbeX11::open()) idleProbe = std::move(opened.value());
        circle::CircleHub::Environment& hub = circle::CircleHub::sharedEnvironment();
        hub.systemEvents = &systemEvents;
        if (idleProbe) hub.idleSeconds = [probe = idleProbe.get()] { return probe->idleSeconds(); };
        app::AppDelegate delegate(options, [&options, &systemEvents](scene::Settings& settings) {
            wallpaper::WallpaperDesktop::Options desktop;
            desktop.previewOnly = options.previewOnly;
            desktop.systemEvents = &systemEvents;
            return wallpaper::WallpaperDesktop::makeController(settings, desktop);
        });
        app::QuitSignals quitSignals([&delegate](int) { delegate.quit(); });
        // Connected for as long as the delegate exists.
        QObject delegateLifetime;
        QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegateLifetime,
                         [&delegate] { delegate.applicationWillTerminate(); });
        // URLs of this start arrive before the launch has finished; the launch continues a sign-in at its end.
        delegate.open(options.urls);
        if (handoff) handoff->setOnArguments([&delegate](platform::UrlHandoff::Arguments arguments) {
            delegate.handOver(arguments);
        });
        if (delegate.applicationDidFinishLaunching()) {
            code = application.exec();
            delegate.applicationWillTerminate();
        } else {
            code = 1;
        }
        if (handoff) handoff->setOnArguments(nullptr);
    }
    scene::Motion::setSource(nullptr);
    platform::HttpClient::setShared(nullptr);
    platform::RunLoop::setMain(nullptr);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    app::LaunchOptions options = app::LaunchOptions::parse(argc, argv);
    app::LaunchOptions::setProcess(options);

    // A later start ends here, before it touches the display.
    std::unique_ptr<platform::QtUrlHandoff> handoff;
    int exitCode = 0;
    if (app::LaunchRules::chooseDelegate(FERNLOW_BUNDLE_ID, options) == app::LaunchRules::Delegate::application &&
        handedOver(handoff, options, exitCode))
        return exitCode;

    // The desktop windows are X11 windows of the desktop type; under Wayland they run through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int code = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName("fernlow");
        QApplication::setApplicationDisplayName("Fernlow");
        QApplication::setDesktopFileName("fernlow");
        // Closing every window leaves the meadow and the tray icon running.
        QApplication::setQuitOnLastWindowClosed(false);
        // The note sounds play through the sound card; the device opens only while a sound plays.
        platform::PortAudioOutput sound;
        platform::AudioOutput::setSystem(&sound);
        code = runApplication(application, options, handoff.get());
        platform::AudioOutput::setSystem(nullptr);
        // Its notifiers belong to the application's event loop.
        handoff.reset();
    }
    return code;
}
