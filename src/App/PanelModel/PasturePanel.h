#pragma once

#include "App/PanelModel/BakeEstimate.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Quality.h"
#include "Scene/Settings/Settings.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include <QKeySequence>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::app {

class CircleMenu;

// The model behind everything the main window shows: the gallery, the settings and the companion panel. The views
// never act on the application themselves: every command leaves through perform, which the application installs.
// It also carries what the window's stage reports back (which scene it draws, whether a preview is being prepared,
// whether the user is writing), so the views can choose between the live stage and a poster. Main thread only.
class PasturePanel {
public:
    // What the panels ask of the application.
    struct Action {
        enum class Kind { quality, pause, interaction, menuBar, login, reset, apply, notes, expressions, about,
                          welcome, dress };
        Kind kind;
        // The chosen quality of a quality action.
        scene::Quality quality = scene::Quality::balanced;

        static Action of(Kind kind) { return Action{kind, scene::Quality::balanced}; }
        static Action choose(scene::Quality quality) { return Action{Kind::quality, quality}; }
        friend bool operator==(const Action&, const Action&) = default;
    };

    PasturePanel(scene::Settings& settings, wallpaper::WallpaperController& controller, CircleMenu& circle);

    scene::Settings& settings() const { return settings_; }
    // The setting that holds the product website's address, and the address used without it: the help links of the
    // menus and of the settings are made from it.
    static constexpr const char* websiteKey = "website";
    static constexpr const char* defaultWebsite = "https://fernlow.app/";
    // The website's support page in the user's language, the one rule every help link follows: only a secure address
    // with a host is opened, and any other setting is refused with nothing.
    static std::optional<std::string> helpPage(const scene::Settings& settings);
    wallpaper::WallpaperController& controller() const { return controller_; }
    CircleMenu& circle() const { return circle_; }

    // The application's handler; nothing until it is installed.
    std::function<void(const Action&)> perform = [](const Action&) {};
    // Asks the stage to show a scene; installed by the main window.
    std::function<void(const scene::Theme&)> preview = [](const scene::Theme&) {};
    // Reads whether the program starts at login; installed by the application.
    std::function<bool()> loginEnabled = [] { return false; };
    // Told of every change of a published member and of every refresh, so that the views recompute.
    std::vector<std::function<void()>> observers;

    // Open-at-login as last read by refresh(true).
    bool login = false;
    std::optional<Action> afterSettings;

    bool showingSettings() const { return showingSettings_; }
    // Closing the settings also leaves the account screen and the connection page.
    void setShowingSettings(bool showing);
    bool showingAccount() const { return showingAccount_; }
    void setShowingAccount(bool showing) { publish(showingAccount_, showing); }
    bool showingExample() const { return showingExample_; }
    void setShowingExample(bool showing) { publish(showingExample_, showing); }
    bool connection() const { return connection_; }
    void setConnection(bool showing) { publish(connection_, showing); }
    const std::optional<std::string>& greeting() const { return greeting_; }
    void setGreeting(std::optional<std::string> greeting) { publish(greeting_, std::move(greeting)); }
    const scene::Theme& selection() const { return selection_; }
    double aspect() const { return aspect_; }
    void setAspect(double aspect) { publish(aspect_, aspect); }
    bool writing() const { return writing_; }
    void setWriting(bool writing) { publish(writing_, writing); }
    bool previewPending() const { return previewPending_; }
    void setPreviewPending(bool pending) { publish(previewPending_, pending); }
    const std::optional<scene::Theme>& renderedTheme() const { return renderedTheme_; }
    void setRenderedTheme(std::optional<scene::Theme> theme) { publish(renderedTheme_, std::move(theme)); }

    // Makes the theme the selection and previews it.
    void select(const scene::Theme& theme);
    // The arrow key of a strip tile: right for the offered scene after the selection, left for the one before it
    // (wrapping), nothing for any other, and nothing while the user writes.
    std::optional<QKeySequence> shortcut(const scene::Theme& theme) const;
    // Whether the theme is the running, fully prepared desktop wallpaper.
    bool isApplied(const scene::Theme& theme) const;
    bool applied() const { return isApplied(selection_); }
    // Whether the desktop is still preparing the selected scene.
    bool applying() const;
    // What applying the selected scene will do, or what the desktop is doing with it.
    std::string controlsTitle() const;
    // The passes the screens' bakes have done and still have to do, over every screen that bakes or waits.
    std::optional<BakeEstimate::Passes> bakePasses() const;
    // While the desktop prepares the selected scene: the passes done and, once known, the time left; else empty.
    std::string bakeDetail() const;
    // The share of the bakes' passes done, 0 to 1, while the desktop prepares the selected scene.
    std::optional<double> bakeFraction() const;
    // Whether the pasture hub's snapshot has a shared flock room, whose scene and flock every member shares.
    bool hasFlockRoom() const;

    // Reads the login item again when asked, takes a reading of the bakes, and in every case makes every view
    // recompute.
    void refresh(bool checkLogin = false);

private:
    template <class T> void publish(T& member, T value) {
        if (member == value) return;
        member = std::move(value);
        changed();
    }
    void changed();

    scene::Settings& settings_;
    wallpaper::WallpaperController& controller_;
    CircleMenu& circle_;
    bool showingSettings_ = false;
    bool showingAccount_ = false;
    bool showingExample_ = false;
    bool connection_ = false;
    std::optional<std::string> greeting_;
    scene::Theme selection_;
    double aspect_ = 1.6;
    bool writing_ = false;
    bool previewPending_ = false;
    std::optional<scene::Theme> renderedTheme_;
    BakeEstimate bakeEstimate_;
};

} // namespace fernlow::app
