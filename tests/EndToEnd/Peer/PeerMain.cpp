// One user of the end-to-end suite: the program composed exactly as main() composes it (the same launch), on the
// test's X server with folders of its own, and a line of commands on standard input that does what that user does
// through the program's own entries (the friends popover's pairing, the gallery's apply, the settings' reset, a
// touch, opening a dew, a note, the companion panel's sharing menu and the alerts it opens, About, the group preview,
// leaving). Each command answers one line on standard output, "E2E " and a JSON object, and "state" answers with what
// the user sees: the companion panel's rows and the chosen friend's card, the friends popover's list, the labels over
// every screen, the scene on the desktop, the open alerts and the shared-pasture menu's words.

#include "App/Account/AccountLink.h"
#include "App/Companion/ActivityCard.h"
#include "App/Companion/CompanionLabel.h"
#include "App/Companion/CompanionPanel.h"
#include "App/Companion/CompanionServices.h"
#include "App/Companion/CompanionSharingMenu.h"
#include "App/Companion/CompanionWeek.h"
#include "App/Circle/FriendList.h"
#include "App/PanelModel/PasturePanel.h"
#include "App/Circle/CircleHub.h"
#include "App/Shell/Launch.h"
#include "Records/CircleFeed.h"
#include "Records/FlockRoom.h"
#include "Records/GlassDrawing.h"
#include "Records/TouchFeed.h"
#include "Records/TouchState.h"
#include "Scene/Pasture/Simulation.h"
#include "SceneBase/Theme.h"
#include "Wallpaper/Hosting/Screen/ScreenHost.h"
#include "Wallpaper/Labels/SceneLabelPanel.h"
#include "Wallpaper/Notes/NotePasture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace fernlow;
using nlohmann::json;

namespace {

void answer(const json& reply) {
    std::cout << "E2E " << reply.dump() << std::endl;
}

json menuWords(QMenu& menu);

json state(app::AppDelegate& delegate) {
    json out;
    app::CircleHub& hub = app::CircleHub::shared();
    out["inPasture"] = hub.isInPasture();
    out["pair"] = hub.mode().kind == circle::CircleHub::ModeKind::play;
    out["connected"] = hub.connected();
    out["reconnecting"] = hub.reconnecting();
    out["flockRoom"] = hub.flock() != nullptr;
    out["me"] = hub.snapshot().me.value_or("");
    out["problem"] = hub.problem().value_or("");
    if (auto pending = hub.pendingInvitation(); pending && pending->invite) out["code"] = *pending->invite;
    if (delegate.controller()) out["theme"] = delegate.controller()->theme().id;

    json members = json::array();
    for (const circle::CircleMember& member : hub.snapshot().members) {
        members.push_back({{"id", member.id},
                           {"name", member.name},
                           {"mood", std::string(circle::rawValue(member.mood))},
                           {"presence", std::string(circle::rawValue(member.presence))}});
    }
    out["members"] = members;

    json friends = json::array();
    app::FriendList list = delegate.currentFriends();
    for (const app::FriendList::Friend& person : list.friends) {
        friends.push_back({{"id", person.id}, {"name", person.name}, {"status", app::title(person.status)}});
    }
    out["friends"] = friends;
    out["friendsExample"] = list.example;

    json companions = json::array();
    json sharing = json::array();
    if (app::MainWindow* window = delegate.mainWindow()) {
        // The panel declares no meta-object of its own, so it is found by its name.
        auto* panel = dynamic_cast<app::CompanionPanel*>(window->window().findChild<QWidget*>("companionPanel"));
        // It reads the hub again on every change of the model and every 10 s; asking it here would rebuild it.
        if (panel) {
            for (const app::Companion& person : panel->shownCompanions()) {
                companions.push_back(
                    {{"name", person.name}, {"status", person.status}, {"me", person.isMe}, {"dim", person.dim}});
            }
            // The friend's card as the panel draws it: each portrait's name and status line, the chosen friend's
            // week title and caption, and the activity card's figures.
            json card;
            json portraits = json::array();
            for (const app::CompanionLabel* label : panel->labels()) {
                portraits.push_back({{"name", label->nameLabel().text().toStdString()},
                                     {"status", label->statusLabel().text().toStdString()},
                                     {"selected", label->selected()}});
            }
            card["portraits"] = portraits;
            if (const app::CompanionWeek* week = panel->week()) {
                card["title"] = week->titleButton().text().toStdString();
                card["caption"] = week->captionLabel().text().toStdString();
            }
            if (const app::CompanionMetrics* metrics = panel->metrics()) {
                card["figures"] = metrics->button().text().toStdString();
            }
            out["card"] = card;
            out["pairingCard"] = panel->invitationCard() != nullptr;
            out["accountLink"] = panel->accountLink() && !panel->accountLink()->isHidden();
        }
        // The sharing menu as it opens, from the program's own services.
        const app::CompanionServices services = app::CompanionServices::live(window->panel());
        const app::CompanionPasture pasture = services.pasture();
        for (const app::CompanionSharingMenu::Item& item : app::CompanionSharingMenu::items(pasture, services)) {
            if (!item.title.empty()) sharing.push_back(item.title);
        }
        out["mood"] = std::string(circle::rawValue(pasture.mood));
        out["flockRoomShown"] = window->panel().hasFlockRoom();
        out["controls"] = window->panel().controlsTitle();
    }
    out["companions"] = companions;
    out["sharing"] = sharing;

    json labels = json::array();
    if (delegate.controller()) {
        for (const auto& [display, host] : delegate.controller()->hosts()) {
            if (const wallpaper::LabelPanel* panel = host->labelPanel()) {
                for (const auto& placed : panel->labels().last()) {
                    labels.push_back({{"id", placed.label.id}, {"text", placed.label.text},
                                      {"sub", placed.label.sub.value_or("")}, {"shown", panel->isShown()}});
                }
            }
            out["revealed"] = host->isRevealed();
            if (const auto* pasture = dynamic_cast<const scene::Simulation*>(&host->scene())) {
                out["sceneMembers"] = pasture->circle.members.size();
                // Where the dews float, in the root window's pixels (one screen, at the origin, on the test's X
                // server), for the pointer the test moves there.
                const scene::DewCluster& dews = pasture->stage().dews();
                if (const auto& anchor = dews.anchor; anchor && !dews.drops.empty()) {
                    const auto& frame = host->screen().frame;
                    const double scale = host->screen().scale;
                    out["dewAt"] = {(frame.minX() + anchor->x) * scale, anchor->y * scale};
                }
                // Where each member's sheep, the user's own among them, can be pointed at, in the same pixels: a
                // point on its body that the scene's own hit test gives to that sheep.
                json sheepAt = json::object();
                for (const auto& sheep : pasture->flock().sheep()) {
                    if (!sheep->member) continue;
                    const auto spot = pasture->screenSpot(*sheep);
                    if (!spot) continue;
                    for (const float lift : {0.35f, 0.5f, 0.2f, 0.65f}) {
                        const scene::float2 at{spot->feet.x, spot->feet.y - lift * spot->ppm};
                        if (pasture->hitTest(at) != scene::HitTarget::sheep(sheep->id)) continue;
                        const auto& frame = host->screen().frame;
                        const double scale = host->screen().scale;
                        sheepAt[*sheep->member] = {(frame.minX() + at.x) * scale, at.y * scale};
                        break;
                    }
                }
                out["sheepAt"] = sheepAt;
                // The sheep ring while it is open: each item's title and where its drop is, in the same pixels
                // (the ring's points have y up from the screen's foot).
                if (const wallpaper::SheepRing* ring = host->ring()) {
                    const auto& frame = host->screen().frame;
                    const double scale = host->screen().scale;
                    json items = json::array();
                    for (const scene::SheepChoice& choice : ring->choices) {
                        const auto at = ring->layout.point(choice);
                        items.push_back({{"title", choice.title()},
                                         {"at", {(frame.minX() + at.x) * scale, (frame.height - at.y) * scale}}});
                    }
                    out["ring"] = items;
                }
                // The "Tap back" bubble, once it takes a click (a moment after it shows).
                if (const auto bubble = pasture->rect(scene::HitTarget::bubble())) {
                    const scene::float2 at{(bubble->min.x + bubble->max.x) / 2, (bubble->min.y + bubble->max.y) / 2};
                    out["bubbleTakesClicks"] = pasture->hitTest(at) == scene::HitTarget::bubble();
                }
                // A friend's touch played again on the user's sheep, as opening its dew does.
                for (const auto& sheep : pasture->flock().sheep()) {
                    if (!sheep->member || sheep->member != pasture->circle.me) continue;
                    const auto& nuzzle = sheep->play.encounter;
                    if (nuzzle && nuzzle->replay && !nuzzle->cancelled) out["replayFrom"] = nuzzle->from;
                }
                // A friend's note waits for the glass or is being written on it.
                if (pasture->visits.pendingVisit() && pasture->visits.pendingVisit()->drawing) {
                    out["note"] = {{"from", pasture->visits.pendingVisit()->from.value_or("")},
                                   {"strokes", pasture->visits.pendingVisit()->drawing->strokes().size()},
                                   {"atGlass", false}};
                } else if (pasture->visits.visit() && pasture->visits.visit()->writing) {
                    std::string from;
                    for (const auto& sheep : pasture->flock().sheep()) {
                        if (sheep->id == pasture->visits.visit()->actor) from = sheep->member.value_or("");
                    }
                    out["note"] = {
                        {"from", from}, {"strokes", pasture->visits.visit()->writing->strokes.size()}, {"atGlass", true}};
                }
            }
        }
    }
    out["labels"] = labels;
    out["dews"] = circle::TouchFeed::dews().size();
    // The delivery state of the user's newest touch to each friend, as the friend's status line tells it.
    json latest = json::object();
    for (const auto& [id, entry] : circle::TouchFeed::latest()) latest[id] = circle::title(entry.state);
    out["latest"] = latest;

    // The alerts on screen: the code of a new group, a question before ending it, About.
    json dialogs = json::array();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible()) continue;
        json buttons = json::array();
        for (QAbstractButton* button : box->buttons()) buttons.push_back(button->text().toStdString());
        dialogs.push_back({{"name", box->objectName().toStdString()},
                           {"text", box->text().toStdString()},
                           {"informative", box->informativeText().toStdString()},
                           {"buttons", buttons}});
    }
    out["dialogs"] = dialogs;
    if (QMenu* tray = delegate.statusMenu()) out["tray"] = menuWords(*tray);
    out["version"] = app::AppDelegate::version();
    return out;
}

// A menu item's title as the user reads it, without the mnemonic marks the tray adds when its menu opens.
std::string plain(const QAction& item) {
    QString text = item.text();
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(QLatin1Char('&'));
    return text.toStdString();
}

// The texts of a menu as it reads when it opens: it is rebuilt from the hub on every opening, as the tray does.
json menuWords(QMenu& menu) {
    emit menu.aboutToShow();
    json words = json::array();
    for (QAction* item : menu.actions()) {
        if (item->isSeparator()) continue;
        if (QMenu* inner = item->menu()) {
            words.push_back({{"text", plain(*item)}, {"items", menuWords(*inner)}});
        } else {
            words.push_back({{"text", plain(*item)}, {"enabled", item->isEnabled()}});
        }
    }
    return words;
}

// The tray menu's item at a path of titles joined by " / ", each submenu opened on the way as the user opens it.
QAction* trayItem(app::AppDelegate& delegate, const std::string& path) {
    QMenu* menu = delegate.statusMenu();
    std::string left = path;
    while (menu) {
        emit menu->aboutToShow();
        const std::size_t cut = left.find(" / ");
        const std::string title = left.substr(0, cut);
        QAction* found = nullptr;
        for (QAction* item : menu->actions()) {
            if (plain(*item) == title) found = item;
        }
        if (!found || cut == std::string::npos) return found;
        left = left.substr(cut + 3);
        menu = found->menu();
    }
    return nullptr;
}

// The rest of a command line after its verb.
std::string rest(std::istringstream& words) {
    std::string text;
    std::getline(words >> std::ws, text);
    return text;
}

// The sharing menu's item with a title, looked for in its submenus too.
const app::CompanionSharingMenu::Item* findItem(const std::vector<app::CompanionSharingMenu::Item>& items,
                                                const std::string& title) {
    for (const app::CompanionSharingMenu::Item& item : items) {
        if (item.title == title && item.run) return &item;
        if (const auto* inner = findItem(item.items, title)) return inner;
    }
    return nullptr;
}

scene::Simulation* desktopPasture(app::AppDelegate& delegate) {
    if (!delegate.controller()) return nullptr;
    for (const auto& [display, host] : delegate.controller()->hosts()) {
        if (auto* pasture = dynamic_cast<scene::Simulation*>(&host->scene())) return pasture;
    }
    return nullptr;
}

std::string partnerOf() {
    const circle::CircleSnapshot& snapshot = app::CircleHub::shared().snapshot();
    for (const circle::CircleMember& member : snapshot.members) {
        if (member.id != snapshot.me) return member.id;
    }
    return {};
}

void command(app::AppDelegate& delegate, const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    app::CircleHub& hub = app::CircleHub::shared();
    if (verb == "state") return answer(state(delegate));
    if (verb == "open") {
        delegate.showMainWindow();
        return answer({{"ok", delegate.mainWindow() != nullptr}});
    }
    if (verb == "close") {
        // The user closes the window; the program keeps running on the desktop.
        if (app::MainWindow* window = delegate.mainWindow()) window->window().close();
        return answer({{"ok", true}});
    }
    if (verb == "invite" || verb == "join") {
        // The friends popover's invitation card: an empty entry asks for a code, six digits join a friend's.
        std::string code;
        words >> code;
        if (!delegate.friends().onPair) return answer({{"error", "no popover"}});
        delegate.friends().onPair(code, [](std::optional<std::string> problem) {
            json reply = {{"done", true}};
            if (problem) reply["error"] = *problem;
            if (auto pending = app::CircleHub::shared().pendingInvitation(); pending && pending->invite)
                reply["code"] = *pending->invite;
            answer(reply);
        });
        return;
    }
    if (verb == "apply") {
        // The gallery's selection, then its apply button.
        std::string id;
        words >> id;
        app::MainWindow* window = delegate.mainWindow();
        if (!window) return answer({{"error", "no window"}});
        window->panel().select(scene::Theme::named(id));
        window->panel().perform(app::PasturePanel::Action::of(app::PasturePanel::Action::Kind::apply));
        return answer({{"pending", window->panel().previewPending()}});
    }
    if (verb == "reset") {
        app::MainWindow* window = delegate.mainWindow();
        if (!window) return answer({{"error", "no window"}});
        const std::uint64_t before = hub.flock() ? hub.flock()->state().generation : 0;
        window->panel().perform(app::PasturePanel::Action::of(app::PasturePanel::Action::Kind::reset));
        return answer({{"generationBefore", before}});
    }
    if (verb == "generation") {
        return answer({{"generation", hub.flock() ? hub.flock()->state().generation : 0}});
    }
    if (verb == "mood") {
        std::string word;
        words >> word;
        if (auto mood = circle::moodFromRawValue(word)) hub.setMood(*mood);
        return answer({{"ok", true}});
    }
    if (verb == "poke") {
        const std::string partner = partnerOf();
        if (partner.empty()) return answer({{"error", "nobody to touch"}});
        hub.poke(partner);
        return answer({{"ok", true}});
    }
    if (verb == "opendew") {
        // A click on the dews beside the user's sheep, as the click-catching panel hands it to the scene.
        scene::Simulation* pasture = desktopPasture(delegate);
        if (!pasture || !pasture->stage().dews().anchor) return answer({{"error", "no dews"}});
        const scene::float2 at = *pasture->stage().dews().anchor;
        const bool taken = pasture->pointerDown(at);
        pasture->pointerUp(at);
        return answer({{"ok", taken}});
    }
    if (verb == "tapback") {
        // A click on the "Tap back" bubble over the user's sheep.
        scene::Simulation* pasture = desktopPasture(delegate);
        const auto rect = pasture ? pasture->rect(scene::HitTarget::bubble()) : std::nullopt;
        if (!rect) return answer({{"error", "no bubble"}});
        const scene::float2 at{(rect->min.x + rect->max.x) / 2, (rect->min.y + rect->max.y) / 2};
        const bool taken = pasture->pointerDown(at) && !pasture->stage().dews().bubble;
        pasture->pointerUp(at);
        return answer({{"ok", taken}});
    }
    if (verb == "note") {
        // The note bar's road: the partner a note can go to now, and the note sent over the pasture's hooks.
        const wallpaper::NotePasture& notes = wallpaper::NotePasture::shared();
        const auto partner = notes.partner();
        if (!partner) return answer({{"error", "nobody to write to"}});
        const auto drawing = circle::GlassDrawing::capturing(
            {{{0.1f, 0.5f}, {0.3f, 0.2f}, {0.5f, 0.5f}, {0.7f, 0.2f}, {0.9f, 0.5f}}, {{0.2f, 0.8f}, {0.8f, 0.8f}}});
        if (!drawing) return answer({{"error", "no drawing"}});
        return answer({{"sent", notes.send(*drawing, partner->id)}, {"to", partner->name}});
    }
    if (verb == "menu") {
        // An item of the companion panel's sharing menu, as it reads when it opens. Its flow may open an alert,
        // which runs its own loop, so the item runs after the answer.
        const std::string title = rest(words);
        app::MainWindow* window = delegate.mainWindow();
        if (!window) return answer({{"error", "no window"}});
        const app::CompanionServices services = app::CompanionServices::live(window->panel());
        const auto items = app::CompanionSharingMenu::items(services.pasture(), services);
        const auto* item = findItem(items, title);
        if (!item) return answer({{"error", "no item " + title}});
        answer({{"ok", true}});
        QTimer::singleShot(0, qApp, [run = item->run] { run(); });
        return;
    }
    if (verb == "press") {
        // A button of the alert on screen.
        const std::string title = rest(words);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible()) continue;
            for (QAbstractButton* button : box->buttons()) {
                if (button->text().toStdString() != title) continue;
                answer({{"ok", true}});
                QTimer::singleShot(0, button, [button] { button->click(); });
                return;
            }
        }
        return answer({{"error", "no button " + title}});
    }
    if (verb == "about") {
        // The settings' About entry; its window waits for its button in a loop of its own.
        app::MainWindow* window = delegate.mainWindow();
        if (!window) return answer({{"error", "no window"}});
        answer({{"ok", true}});
        QTimer::singleShot(0, qApp, [&delegate] {
            if (app::MainWindow* open = delegate.mainWindow())
                open->panel().perform(app::PasturePanel::Action::of(app::PasturePanel::Action::Kind::about));
        });
        return;
    }
    if (verb == "interaction") {
        // The settings' switch for playing with the meadow on the desktop.
        app::MainWindow* window = delegate.mainWindow();
        if (!window) return answer({{"error", "no window"}});
        window->panel().perform(app::PasturePanel::Action::of(app::PasturePanel::Action::Kind::interaction));
        bool on = false;
        if (delegate.controller()) {
            for (const auto& [display, host] : delegate.controller()->hosts()) on = on || host->interactive();
        }
        return answer({{"interactive", on}});
    }
    if (verb == "example") {
        // The companion panel's "Group preview" button, or its "Exit preview".
        std::string word;
        words >> word;
        app::MainWindow* window = delegate.mainWindow();
        if (!window) return answer({{"error", "no window"}});
        window->panel().setShowingExample(word != "off");
        return answer({{"ok", true}});
    }
    if (verb == "tray") {
        // An item of the tray icon's menu, reached through its submenus; its flow may open an alert, which runs
        // its own loop, so the item runs after the answer.
        const std::string path = rest(words);
        QAction* item = trayItem(delegate, path);
        if (!item || !item->isEnabled()) return answer({{"error", "no item " + path}});
        answer({{"ok", true}});
        QTimer::singleShot(0, item, [item] { item->trigger(); });
        return;
    }
    if (verb == "leave") {
        hub.leave([] { answer({{"left", true}}); });
        return;
    }
    if (verb == "quit") {
        answer({{"ok", true}});
        delegate.quit();
        return;
    }
    answer({{"error", "unknown command " + verb}});
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments{"--no-welcome"};
    app::LaunchOptions options = app::LaunchOptions::parse(arguments);
    app::LaunchOptions::setProcess(options);
    // A meadow of one pass: the friends' desktops need a meadow to show, not a finished one, and every pass costs
    // seconds on a software renderer.
    wallpaper::ScreenHost::bakePasses = 1;
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int code = 0;
    {
        app::Launch launch(options);
        app::AppDelegate& delegate = launch.delegate();
        std::string pending;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input.setEnabled(false);
                delegate.quit();
                return;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!line.empty()) command(delegate, line);
            }
        });
        code = launch.run();
    }
    return code;
}
