#pragma once

#include "Records/VisitReason.h"
#include "Platform/Clock.h"

#include <QObject>

#include <string>

class QMenu;

namespace fernlow::wallpaper {

struct NotePasture;

// The two submenus of "Sheep Notes" that bring sheep to the glass: the timed reminder of this computer (how often
// and why a sheep comes) and a visit sent to a friend's sheep. Each is filled afresh every time it opens, so its
// check marks and the friends' availability are always current; nothing is kept between openings. Main thread only.
class VisitMenus final : public QObject {
public:
    // The identifier of the reminder menu; any other makes the send-visit menu.
    static constexpr const char* timeMenu = "time";
    static constexpr const char* friendMenu = "friend";

    // The one instance, made on first use and never released.
    static VisitMenus& shared();

    // A submenu with the title and identifier, refilled each time it is about to show; the caller owns it.
    QMenu* menu(const std::string& title, const std::string& id, QWidget* parent = nullptr);
    // Empties the menu and fills it for its identifier.
    void refill(QMenu& menu);

    // The choices, as the items carry them out.
    void changeTimer(int seconds);
    void changeReason(int raw);
    void send(const std::string& friendID, int raw);

    // What the menus read and call; the process's unless set (tests).
    const platform::Clock* uptime = nullptr;
    const NotePasture* pasture = nullptr;

private:
    VisitMenus() = default;
    void fillReminders(QMenu& menu);
    void fillFriends(QMenu& menu);
};

} // namespace fernlow::wallpaper
