/*
 * Builds submenus whose items are thrown away and made again at each opening. menu() ties
 * aboutToShow to refill(), which picks the reminder choices or the friends' list by the menu's
 * object name. The items carry a raw number, and for friends an identifier, into changeTimer,
 * changeReason or send. Reminder choices land in the static state of VisitReminder, while the
 * friends' list reads the pasture hooks when it is filled and again when an item is triggered.
 */
#include "Wallpaper/Notes/VisitMenus.h"

#include "SceneBase/Text.h"
#include "Scene/Visits/VisitReminder.h"
#include "Wallpaper/Notes/NotePasture.h"

#include <QAction>
#include <QMenu>

namespace fernlow::wallpaper {

using circle::VisitReason;
using scene::L;
using scene::VisitReminder;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A friend's name is theirs to choose: an ampersand in it is shown, not taken as a shortcut mark.
QString literal(const std::string& text) { return qs(text).replace('&', QStringLiteral("&&")); }

QAction* note(QMenu& menu, const std::string& title) {
    QAction* item = menu.addAction(qs(title));
    item->setEnabled(false);
    return item;
}

} // namespace

VisitMenus& VisitMenus::shared() {
    // A heap object behind a static pointer has no destructor run at exit, so this QObject is not
    // torn down after the application object has gone.
    static VisitMenus* menus = new VisitMenus();
    return *menus;
}

QMenu* VisitMenus::menu(const std::string& title, const std::string& id, QWidget* parent) {
    auto* menu = new QMenu(qs(title), parent);
    // refill() tells the two kinds of menu apart by this name alone, so changing it later changes
    // what the menu shows.
    menu->setObjectName(qs(id));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { refill(*menu); });
    return menu;
}

void VisitMenus::refill(QMenu& menu) {
    // The friends' submenus of the last opening go with their items.
    for (QMenu* old : menu.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
    // clear() drops the items but not the submenus, which are children of this menu; without the
    // loop above they would pile up with each opening. Their deletion waits for the event loop,
    // and asking for it twice does no harm.
    menu.clear();
    if (menu.objectName() == timeMenu) {
        fillReminders(menu);
    } else {
        fillFriends(menu);
    }
}

void VisitMenus::fillReminders(QMenu& menu) {
    note(menu, L("仅本机 · 牧场可见时播放", "Local · plays when visible"));
    for (VisitReason reason : {VisitReason::water, VisitReason::stretch, VisitReason::hello}) {
        QAction* item = menu.addAction(qs(circle::title(reason)));
        item->setData(circle::rawValue(reason));
        item->setCheckable(true);
        item->setChecked(VisitReminder::reason == reason);
        int raw = circle::rawValue(reason);
        connect(item, &QAction::triggered, this, [this, raw] { changeReason(raw); });
    }
    menu.addSeparator();
    struct Choice {
        const char* chinese;
        const char* english;
        int seconds;
    };
    // The seconds are both the value handed to changeTimer and the key for the check mark, with 0
    // for off. An interval that is not in the table, such as 600, leaves every row unchecked.
    static constexpr Choice choices[] = {{"关闭", "Off", 0},
                                         {"每 15 秒试玩", "Demo every 15 seconds", 15},
                                         {"每 15 分钟", "Every 15 minutes", 900},
                                         {"每 30 分钟", "Every 30 minutes", 1800},
                                         {"每 45 分钟", "Every 45 minutes", 2700},
                                         {"每小时", "Every hour", 3600}};
    for (const Choice& choice : choices) {
        QAction* item = menu.addAction(qs(L(choice.chinese, choice.english)));
        item->setData(choice.seconds);
        item->setCheckable(true);
        item->setChecked(VisitReminder::interval == choice.seconds);
        int seconds = choice.seconds;
        connect(item, &QAction::triggered, this, [this, seconds] { changeTimer(seconds); });
    }
}

void VisitMenus::fillFriends(QMenu& menu) {
    const NotePasture& hooks = pasture ? *pasture : NotePasture::shared();
    circle::CircleSnapshot snapshot = hooks.currentSnapshot();
    note(menu, L("双方需在线并使用支持传话的版本", "Both friends need Sheep Notes and a live connection"));
    for (const circle::CircleMember& member : snapshot.members) {
        // When the snapshot has no own identifier, nobody is skipped.
        if (snapshot.me && member.id == *snapshot.me) continue;
        if (!hooks.canVisit(member.id)) {
            // The ampersands are doubled after the name is put in, so "A & B" becomes "A && B",
            // which Qt draws as "A & B".
            menu.addAction(literal(L("{0} · 暂不可用", "{0} · Unavailable", member.name)))->setEnabled(false);
            continue;
        }
        QMenu* reasons = menu.addMenu(literal(member.name));
        for (VisitReason reason : circle::allVisitReasons) {
            QAction* item = reasons->addAction(qs(circle::title(reason)));
            item->setData(circle::rawValue(reason));
            // The identifier is copied because the snapshot is local to this call and is gone by
            // the time an item is triggered.
            std::string id = member.id;
            int raw = circle::rawValue(reason);
            connect(item, &QAction::triggered, this, [this, id, raw] { send(id, raw); });
        }
    }
}

void VisitMenus::changeTimer(int seconds) {
    // Choosing the interval already in force still starts it counting from now.
    VisitReminder::setInterval(seconds, (uptime ? *uptime : platform::systemClock()).uptime());
}

void VisitMenus::changeReason(int raw) {
    // An unknown number selects water instead of keeping the previous reason.
    VisitReminder::reason = circle::visitReasonFromRawValue(raw).value_or(VisitReason::water);
}

void VisitMenus::send(const std::string& friendID, int raw) {
    std::optional<VisitReason> reason = circle::visitReasonFromRawValue(raw);
    if (friendID.empty() || !reason) return;
    // The hooks are asked again because the friend's link may have dropped while the menu was
    // open. sendVisit is tested before the call, since calling an empty std::function throws.
    const NotePasture& hooks = pasture ? *pasture : NotePasture::shared();
    // The hub checks again that the friend can still take it.
    if (hooks.canVisit(friendID) && hooks.sendVisit) hooks.sendVisit(*reason, friendID);
}

} // namespace fernlow::wallpaper
