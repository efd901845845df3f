/*
 * Shows the friends popover's content in one of three forms: an invitation card, a portrait with a
 * message when there are no friends, or a grid of friends. Each show() takes the card's size from
 * the list and rebuilds the content through clear(), except when an invitation follows an
 * invitation, whose widget is updated in place. portrait() builds one grid cell, with indicator()
 * choosing the colour of its presence dot.
 */
#include "App/Friends/FriendCard.h"

#include "App/Portraits/FriendPortrait.h"
#include "SceneBase/Text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace fernlow::app {

using scene::L;

namespace {

// The scheme is judged by the window colour: a lightness below 128 of 255 counts as dark.
bool darkScheme() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

// Offline uses the same grey as connecting and unknown, but at 65 % opacity. The colour is fixed
// when the dot is made, so a change of scheme shows only after the cells are rebuilt.
QColor indicator(FriendList::Status status, const QPalette& palette) {
    QColor secondary = palette.color(QPalette::PlaceholderText);
    switch (status) {
    case FriendList::Status::online: return darkScheme() ? QColor(102, 212, 207) : QColor::fromRgbF(0.08, 0.65, 0.34);
    case FriendList::Status::away: return QColor(255, 149, 0);
    case FriendList::Status::offline: secondary.setAlphaF(0.65f); return secondary;
    case FriendList::Status::connecting:
    case FriendList::Status::unknown: return secondary;
    }
    return secondary;
}

// The presence dot in front of the status word.
class Dot : public QWidget {
public:
    Dot(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawEllipse(rect());
    }

private:
    QColor colour_;
};

} // namespace

FriendCard::FriendCard(QWidget* parent) : QWidget(parent) {
    setObjectName("friendCard");
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(0);
    stack->setContentsMargins(0, 0, 0, 0);
    // Starting with an empty list gives the card a size and content before the first real list
    // arrives.
    show(FriendList{}, nullptr, nullptr, nullptr);
}

void FriendCard::clear() {
    if (content_) {
        // Later, since the request that replaced the list may have come from a button inside it.
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // The pointers are reset at once although the widget lives until the event loop deletes it;
    // otherwise the next show() could update an invitation about to disappear.
    content_ = nullptr;
    invitation_ = nullptr;
    cells_ = 0;
    scrolls_ = false;
}

void FriendCard::show(const FriendList& list, InvitationCard::Pair pair, InvitationCard::Copy copy,
                      InvitationCard::AccountPair accountPair) {
    const FriendList::Size size = list.size();
    setFixedSize(size.width, size.height);
    // This compares the new list with the one shown so far, so it has to come before list_ is
    // overwritten. The example flag must match as well, because the header above the invitation
    // belongs to the content and is not touched by an update in place.
    const bool keepInvitation = invitation_ && list.invitation && list_.invitation && list.example == list_.example;
    list_ = list;
    if (keepInvitation) {
        invitation_->update(*list.invitation, std::move(pair), std::move(copy), std::move(accountPair));
        return;
    }
    clear();
    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setSpacing(0);
    stack->setContentsMargins(0, 0, 0, 0);
    layout()->addWidget(content_);

    if (list.example) {
        auto* header = new QLabel(QString::fromStdString(L("多人示例", "Group preview")), content_);
        header->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        header->setForegroundRole(QPalette::PlaceholderText);
        header->setFixedHeight(26);
        stack->addWidget(header);
    }
    // An invitation takes precedence: friends in the same list are not shown beside it.
    if (list.invitation) {
        invitation_ = new InvitationCard(*list.invitation, std::move(pair), std::move(copy), std::move(accountPair),
                                         content_);
        stack->addWidget(invitation_, 1);
        return;
    }
    if (list.friends.empty()) {
        auto* empty = new QWidget(content_);
        auto* column = new QVBoxLayout(empty);
        column->setSpacing(0);
        column->setContentsMargins(18, 0, 18, 8);
        column->addStretch();
        column->addWidget(new FriendPortrait(scene::SheepLook(), 65, false, empty), 0, Qt::AlignHCenter);
        auto* message = new QLabel(QString::fromStdString(list.emptyMessage), empty);
        message->setObjectName("emptyMessage");
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->setContentsMargins(0, 2, 0, 0);
        column->addWidget(message);
        column->addStretch();
        stack->addWidget(empty, 1);
        return;
    }

    // The list is not empty here, so there is at least one column to divide by. Four friends give
    // 3 columns and (4 + 2) / 3 = 2 rows; two friends give 2 wider cells in one row. The 16 taken
    // from the width is the grid's two side margins of 8.
    const int n = static_cast<int>(list.friends.size());
    const int columns = std::min(n, 3);
    const int rows = (n + columns - 1) / columns;
    const int cellWidth = (size.width - 16) / columns;
    auto* grid = new QWidget;
    auto* gridRows = new QVBoxLayout(grid);
    gridRows->setSpacing(0);
    gridRows->setContentsMargins(8, 0, 8, 0);
    for (int row = 0; row < rows; ++row) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        // The stretches on both sides centre a last row that is not full.
        line->addStretch();
        for (int i = row * columns; i < std::min(n, (row + 1) * columns); ++i) {
            line->addWidget(portrait(list.friends[static_cast<std::size_t>(i)], cellWidth, grid));
            ++cells_;
        }
        line->addStretch();
        gridRows->addLayout(line);
    }
    // Scrolling starts with the tenth friend: (10 + 2) / 3 = 4 rows. Either branch gives the grid
    // its parent, which then owns it.
    if (rows > 3) {
        auto* scroll = new QScrollArea(content_);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(grid);
        scroll->viewport()->setAutoFillBackground(false);
        // setWidget() turns the grid's background filling on, so it can be turned off only
        // afterwards.
        grid->setAutoFillBackground(false);
        stack->addWidget(scroll, 1);
        scrolls_ = true;
    } else {
        grid->setParent(content_);
        stack->addWidget(grid, 1);
    }
}

QWidget* FriendCard::portrait(const FriendList::Friend& friendEntry, int width, QWidget* parent) {
    auto* cell = new QWidget(parent);
    cell->setFixedSize(width, 128);
    auto* column = new QVBoxLayout(cell);
    column->setSpacing(0);
    column->setContentsMargins(3, 6, 3, 4);
    // Offline and unknown friends both get the dimmed portrait, but only offline ones are also
    // made translucent.
    const bool dim = friendEntry.status == FriendList::Status::offline || friendEntry.status == FriendList::Status::unknown;
    auto* sheep = new FriendPortrait(friendEntry.look, 53, dim, cell);
    if (friendEntry.status == FriendList::Status::offline) sheep->setOpacity(0.68);
    column->addWidget(sheep, 0, Qt::AlignHCenter);

    auto* name = new QLabel(cell);
    QFont font = name->font();
    font.setPointSize(14);
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    name->setFixedHeight(29);
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(darkScheme() ? "QLabel { background: rgba(255, 255, 255, 0.09); border-radius: 14px; padding: 0 11px; }"
                                     : "QLabel { background: rgba(255, 255, 255, 0.6); border-radius: 14px; padding: 0 11px; }");
    const QFontMetrics metrics(font);
    // The 6 is the cell's side margins of 3 each and the 22 the label's padding of 11 each. The
    // maximum width below leaves out the padding because it applies to the whole label.
    name->setText(metrics.elidedText(QString::fromStdString(friendEntry.name), Qt::ElideRight, width - 6 - 22));
    name->setMaximumWidth(width - 6);
    column->addWidget(name, 0, Qt::AlignHCenter);

    auto* presence = new QWidget(cell);
    auto* line = new QHBoxLayout(presence);
    line->setSpacing(5);
    line->setContentsMargins(0, 8, 0, 0);
    line->addStretch();
    line->addWidget(new Dot(indicator(friendEntry.status, palette()), presence), 0, Qt::AlignVCenter);
    auto* word = new QLabel(QString::fromStdString(title(friendEntry.status)), presence);
    QFont small = word->font();
    small.setPointSizeF(12);
    small.setWeight(QFont::Medium);
    // A long word shrinks to 78 % before it is cut.
    const int room = width - 6 - 12;
    const int natural = QFontMetrics(small).horizontalAdvance(word->text());
    // With 60 pixels of room, a word of 66 gets 12 * 60 / 66, about 10.9 points. One of 100 would
    // need 7.2, so it stops at 9.36 and is cut with an ellipsis below.
    if (natural > room) small.setPointSizeF(std::max(12 * 0.78, 12.0 * room / natural));
    word->setFont(small);
    word->setText(QFontMetrics(small).elidedText(word->text(), Qt::ElideRight, room));
    line->addWidget(word);
    line->addStretch();
    column->addWidget(presence);
    column->addStretch();

    const std::string status = title(friendEntry.status);
    // The name and status are given here in full, since the visible labels may be cut.
    cell->setAccessibleName(QString::fromStdString(friendEntry.name));
    cell->setAccessibleDescription(QString::fromStdString(status));
    cell->setToolTip(QString::fromStdString(friendEntry.name + " · " + status));
    return cell;
}

} // namespace fernlow::app
