/*
 * Turns a pasture state into a list of menu items, turns that list into a QMenu, and draws the
 * button that opens it. items() only decides what is offered and touches no widget, while fill()
 * does the Qt work. Each time the menu is about to show, the button reads the pasture afresh and
 * runs both in turn. The label and size, by contrast, are settled in the constructor, and
 * sizeHint() and paintEvent() have to agree on font and spacing.
 */
#include "App/Companion/CompanionSharingMenu.h"

#include "App/Widgets/PanelSymbol.h"
#include "SceneBase/Text.h"

#include <QMenu>
#include <QPainter>

namespace fernlow::app {

using scene::L;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

using Item = CompanionSharingMenu::Item;

Item action(std::string title, std::function<void()> run) {
    Item item;
    item.title = std::move(title);
    item.run = std::move(run);
    return item;
}

Item divider() {
    Item item;
    item.kind = Item::Kind::divider;
    return item;
}

// brindoTitle and joinTitle have no default function, and calling an empty std::function throws,
// so an unset one yields the fallback wording.
std::string title(const std::function<std::string()>& source, std::string fallback) {
    return source ? source() : fallback;
}

} // namespace

std::vector<Item> CompanionSharingMenu::items(const CompanionPasture& pasture, const CompanionServices& s) {
    std::vector<Item> out;
    const std::string joinTitle = title(s.joinTitle, CompanionServices::defaultJoinTitle(pasture.signedIn));
    // True when signed out or while an invitation is pending. A signed-in user with nothing
    // pending starts directly with the items for the mode.
    if (!(pasture.signedIn && !pasture.pendingInvitation)) {
        out.push_back(action(title(s.brindoTitle, CompanionServices::defaultBrindoTitle(pasture.signedIn)),
                             s.openBrindo));
        out.push_back(divider());
    }
    if (pasture.isPair()) {
        // A code that still waits for the partner leaves room to join another pair instead; once
        // the pair is complete, only unpairing remains.
        if (pasture.pendingInvitation) out.push_back(action(joinTitle, s.joinPlay));
        out.push_back(action(L("解除双人配对…", "Unpair both people…"), s.stopPlay));
    } else if (pasture.isInPasture()) {
        if (pasture.owner) {
            // Only the owner can invite to a group. A relay group invites through startRelay, the
            // cloud and folder modes through start.
            out.push_back(action(L("邀请朋友", "Invite a friend"), pasture.usingRelay() ? s.startRelay : s.start));
        }
        Item pair;
        pair.kind = Item::Kind::submenu;
        pair.title = L("切换到双人牧场", "Pair instead");
        Item note;
        note.kind = Item::Kind::note;
        note.title = L("配对时暂停当前牧场，解除后恢复。", "Your group resumes when you unpair.");
        pair.items.push_back(std::move(note));
        pair.items.push_back(action(L("发起配对", "Start pair"), s.startPlay));
        pair.items.push_back(action(joinTitle, s.joinPlay));
        out.push_back(std::move(pair));
        out.push_back(action(pasture.owner ? L("解散…", "End group…") : L("离开…", "Leave…"), s.leave));
    } else {
        out.push_back(action(L("邀请朋友", "Invite"), s.startPlay));
        out.push_back(action(joinTitle, s.joinPlay));
        out.push_back(action(L("创建多人牧场", "Create group"), s.startRelay));
        if (pasture.canUseICloud) {
            out.push_back(action(L("通过 iCloud 邀请", "Invite via iCloud"), s.start));
            out.push_back(action(L("用剪贴板的邀请链接加入", "Join with copied link"), s.joinFromClipboard));
        }
    }
    return out;
}

// Appends to whatever the menu already holds, so a caller that refills a menu clears it first.
// Submenus are filled by the same function, to any depth.
void CompanionSharingMenu::fill(QMenu& menu, const std::vector<Item>& items) {
    for (const Item& item : items) {
        switch (item.kind) {
        case Item::Kind::divider: menu.addSeparator(); break;
        case Item::Kind::note: menu.addAction(qs(item.title))->setEnabled(false); break;
        case Item::Kind::submenu: fill(*menu.addMenu(qs(item.title)), item.items); break;
        case Item::Kind::action: {
            QAction* entry = menu.addAction(qs(item.title));
            // The flow starts once the menu has closed, as a menu's own actions do.
            QObject::connect(entry, &QAction::triggered, &menu, [run = item.run] {
                if (run) run();
            });
            break;
        }
        }
    }
}

// The menu has no parent and setMenu() does not take ownership, so menu_ keeps it alive. Sharing
// the services keeps them valid for as long as the button can open its menu.
CompanionSharingMenu::CompanionSharingMenu(const CompanionPasture& pasture,
                                           std::shared_ptr<const CompanionServices> services, QWidget* parent)
    : QToolButton(parent), services_(std::move(services)), menu_(std::make_unique<QMenu>()),
      manages_(pasture.isInPasture()) {
    setObjectName("sharingMenu");
    setToolTip(qs(L("更多共享选项", "Sharing options")));
    setText(qs(manages_ ? L("管理", "Manage") : L("一起放羊", "Share meadow")));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(menu_.get());
    QObject::connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
        // Without clearing, each opening would add the items once more below the old ones.
        menu_->clear();
        fill(*menu_, items(services_->pasture(), *services_));
    });
    // Comes after the label and manages_ are set, since sizeHint() measures the one and branches
    // on the other.
    setFixedSize(sizeHint());
}

QSize CompanionSharingMenu::sizeHint() const {
    // The same 13 pixel medium font as in paintEvent(); if the two differ, the words no longer fit
    // the space reserved here.
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    const QFontMetrics metrics(font);
    if (manages_) return QSize(metrics.horizontalAdvance(text()) + 26, 29);
    // A plus before the words and a chevron after them, each a symbol of 12 points with 5 points of space.
    return QSize(metrics.horizontalAdvance(text()) + 2 * (12 + 5) + 7 * 2 + 28, 32);
}

void CompanionSharingMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    p.setFont(font);
    // Inset by half a pixel on each side, so the smoothed edge stays inside the widget.
    const QRectF capsule(0.5, 0.5, width() - 1, height() - 1);
    p.setPen(Qt::NoPen);
    if (manages_) {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.08f);
        p.setBrush(fill);
        p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(capsule, Qt::AlignCenter, text());
        return;
    }
    p.setBrush(QColor::fromRgbF(0.21f, 0.37f, 0.29f));
    p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    // Centres plus, words and chevron as one group. Words 80 wide make the button 80 + 34 + 14 +
    // 28 = 156 wide, with the capsule's centre at 78. The group is 114 wide, so it starts at 21,
    // the words at 38 and the chevron at 123, which leaves 21 on the right as well.
    const double symbol = 12, space = 5;
    const double words = QFontMetricsF(font).horizontalAdvance(text());
    const double left = capsule.center().x() - (words + 2 * (symbol + space)) / 2;
    const double top = capsule.center().y() - symbol / 2;
    PanelSymbol::paint(p, PanelSymbol::Name::plus, QRectF(left, top, symbol, symbol), Qt::white);
    p.setPen(Qt::white);
    // One pixel more than measured keeps rounding from cutting the last letter.
    p.drawText(QRectF(left + symbol + space, capsule.top(), words + 1, capsule.height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
    PanelSymbol::paint(p, PanelSymbol::Name::chevronDown, QRectF(left + symbol + 2 * space + words, top, symbol, symbol),
                       Qt::white);
}

} // namespace fernlow::app
