#pragma once

#include "App/Circle/FriendList.h"
#include "App/Friends/InvitationCard.h"

#include <QWidget>

namespace fernlow::app {

// The content of the friends popover for one list: a grid of the friends' sheep with their names and presence,
// the invitation card when the list carries an invitation, a lone sheep with a message when there is nobody, and
// the group preview's header over the built-in example. Its size is exactly the list's.
class FriendCard : public QWidget {
public:
    explicit FriendCard(QWidget* parent = nullptr);

    // Shows the list. An invitation card that stays keeps what the user was typing.
    void show(const FriendList& list, InvitationCard::Pair pair, InvitationCard::Copy copy,
              InvitationCard::AccountPair accountPair);

    const FriendList& list() const { return list_; }
    InvitationCard* invitationCard() const { return invitation_; }
    // The grid's cells, in the list's order, and whether it scrolls.
    int cellCount() const { return cells_; }
    bool scrolls() const { return scrolls_; }

private:
    void clear();
    QWidget* portrait(const FriendList::Friend& friendEntry, int width, QWidget* parent);

    FriendList list_;
    QWidget* content_ = nullptr;
    InvitationCard* invitation_ = nullptr;
    int cells_ = 0;
    bool scrolls_ = false;
};

} // namespace fernlow::app
