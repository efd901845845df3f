#include "App/Shell/AppDelegate.h"
#include "App/Shell/DisplayCheck.h"
#include "App/Shell/Launch.h"
#include "App/Shell/LaunchOptions.h"
#include "App/Shell/LaunchRules.h"
#include "App/Shell/QuitSignals.h"
#include "App/Shell/SystemAppearance.h"
#include "App/Welcome/NuzzlePreviewDelegate.h"
#include "App/Portraits/SheepPortraitPainter.h"
#include "Platform/Audio/PortAudioOutput.h"
#include "Platform/DBus/PortalReduceMotionSource.h"
#include "Platform/Log.h"
#include "Platform/Qt/QtMessageLog.h"
#include "Platform/Qt/QtRunLoop.h"
#include "Platform/Qt/QtUrlHandoff.h"
#include "Render/Bake/BakeTree.h"
#include "Render/Gpu/GPUOptions.h"
#include "SceneBase/Motion.h"
#include "Scene/SnowScene/ChristmasTree.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>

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
    // The launcher's activation token goes along, so that the running instance's window may come forward.
    platform::UrlHandoff::Arguments arguments = options.arguments;
    if (std::optional<std::string> token = platform::QtUrlHandoff::activationToken())
        arguments.push_back(std::string(app::LaunchOptions::activationTokenFlag) + *token);
    platform::Result<platform::UrlHandoff::Claim> claim = handoff->claim(arguments);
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

int runApplication(const app::LaunchOptions& options, platform::QtUrlHandoff* handoff) {
    if (app::LaunchRules::chooseDelegate(FERNLOW_BUNDLE_ID, options) == app::LaunchRules::Delegate::nuzzlePreview) {
        platform::QtRunLoop loop;
        platform::RunLoop::setMain(&loop);
        const auto motion = platform::PortalReduceMotionSource::forThisDesktop();
        scene::Motion::setSource(motion.get());
        scene::Motion::watch();
        const app::SystemAppearance appearance;
        render::BakeTree::installGrower([] {
            const scene::ChristmasTree fir(scene::ChristmasTree::standardSeed);
            return render::BakeTree::grown(fir.base, fir.sprays, fir.lumps, fir.lamps);
        });
        app::SheepPortraitPainter::setRenderer(app::SheepPortraitPainter::gpuRenderer());
        int code = 0;
        {
            app::NuzzlePreviewDelegate preview;
            app::QuitSignals quitSignals([](int) { QCoreApplication::quit(); });
            preview.applicationDidFinishLaunching();
            code = QApplication::exec();
        }
        scene::Motion::setSource(nullptr);
        platform::RunLoop::setMain(nullptr);
        return code;
    }
    app::Launch launch(options);
    app::AppDelegate& delegate = launch.delegate();
    app::QuitSignals quitSignals([&delegate](int) { delegate.quit(); });
    // URLs of this start arrive before the launch has finished; the launch continues a sign-in at its end.
    delegate.open(options.urls);
    if (handoff) handoff->setOnArguments([&delegate](platform::UrlHandoff::Arguments arguments) {
        delegate.handOver(arguments);
    });
    const int code = launch.run();
    if (handoff) handoff->setOnArguments(nullptr);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    // Textures of a software rasteriser live in the heap; with the default sliding threshold a freed plate-sized
    // block raises it, and every later plate-sized block then stays resident after it is freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    app::LaunchOptions options = app::LaunchOptions::parse(argc, argv);
    // The command line is answered before anything else: a terminal's question gets its answer here, not from the
    // copy already running, and needs no display.
    if (!options.unknown.empty()) {
        std::fputs(app::LaunchOptions::unknownText(options.unknown.front()).c_str(), stderr);
        return 2;
    }
    if (options.help || options.version) {
        const std::string text = options.help ? app::LaunchOptions::usage() : app::LaunchOptions::versionText();
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Qt's X11 platform takes the launcher's startup identifier out of the environment as it connects.
    if (const char* startupId = std::getenv("DESKTOP_STARTUP_ID")) options.startupId = startupId;
    app::LaunchOptions::setProcess(options);
    if (!options.renderPath.empty()) {
        if (auto path = render::GPUOptions::parsePath(options.renderPath)) {
            render::GPUOptions::setProcessPath(*path);
        } else {
            platform::logWarning("render", "--render-path takes flat, deep or auto, not " + options.renderPath);
        }
    }

    // A later start ends here, before it touches the display.
    std::unique_ptr<platform::QtUrlHandoff> handoff;
    int exitCode = 0;
    if (app::LaunchRules::chooseDelegate(FERNLOW_BUNDLE_ID, options) == app::LaunchRules::Delegate::application &&
        handedOver(handoff, options, exitCode))
        return exitCode;

    // The desktop windows are X11 windows of the desktop type; under Wayland they run through XWayland.
    if (std::optional<std::string> problem = app::DisplayCheck::problem()) {
        std::fputs(problem->c_str(), stderr);
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    // From here on Qt's own warnings reach the journal with the program's levels and fields.
    platform::QtMessageLog::install();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int code = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName("fernlow");
        QApplication::setApplicationDisplayName("Fernlow");
        QApplication::setDesktopFileName("fernlow");
        QApplication::setApplicationVersion(QString::fromStdString(app::AppDelegate::version()));
        // Closing every window leaves the meadow and the tray icon running.
        QApplication::setQuitOnLastWindowClosed(false);
        // The note sounds play through the sound card; the device opens only while a sound plays.
        platform::PortAudioOutput sound;
        platform::AudioOutput::setSystem(&sound);
        code = runApplication(options, handoff.get());
        platform::AudioOutput::setSystem(nullptr);
        // Its notifiers belong to the application's event loop.
        handoff.reset();
    }
    return code;
}
