#pragma once

#include "App/Circle/FriendList.h"
#include "Platform/RunLoop.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace fernlow::app {

// The friends popover's card through which two people pair with a six-digit code: one side makes the user's own
// code, shows it with a countdown to its expiry and copies it; the other takes a friend's code (or an account
// invitation link, when allowed) and joins with it. Every request goes out through `pair`; what the card shows of
// the code comes back in a new invitation value. The card keeps only what the user is doing in it.
class InvitationCard : public QWidget {
public:
    // An empty text asks for a new code; any other joins with it. The answer is none on success, or a message.
    using Pair = std::function<void(const std::string& text, std::function<void(std::optional<std::string>)> answer)>;
    using Copy = std::function<bool(const std::string& code)>;
    using AccountPair = std::function<void(bool joining)>;

    enum class Face { noCode, code, expired, join };

    static constexpr double copiedFor = 1.6;

    InvitationCard(const FriendList::Invitation& invitation, Pair pair, Copy copy, AccountPair accountPair,
                   QWidget* parent = nullptr);
    ~InvitationCard() override;

    // A new value from the popover; the card keeps its side, its text and its message.
    void update(const FriendList::Invitation& invitation, Pair pair, Copy copy, AccountPair accountPair);

    // What the user can do, as the buttons and the field do it.
    void setDraft(const std::string& text);
    void join();
    void inviteAction();
    void newCode();
    void copyCode();
    void bottomAction();

    Face face() const;
    // The heading slot's text: the message when there is one, else the face's heading.
    std::string heading() const;
    const std::optional<std::string>& problem() const { return problem_; }
    bool entering() const { return entering_; }
    bool copied() const { return copied_; }
    const std::string& draft() const { return draft_; }
    std::optional<std::string> input() const;
    bool canJoin() const;
    std::string bottomTitle() const;
    const FriendList::Invitation& invitation() const { return invitation_; }

    // What the join side would submit for the text: the six digits of a code, or the link as typed when links are
    // accepted.
    static std::optional<std::string> inputFor(std::string_view draft, bool acceptsLinks);
    // The message the typed text earns: none while it is fine or still being typed.
    static std::optional<std::string> checkDraft(std::string_view draft, bool acceptsLinks);
    // Whole seconds left until the expiry, rounded up.
    static long long remaining(double expires, double now);
    // "m:ss" of the seconds left.
    static std::string countdown(long long seconds);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void submit(const std::string& value);
    void applyEntry();
    void refresh();
    void focusField();
    double now() const;

    FriendList::Invitation invitation_;
    Pair pair_;
    Copy copy_;
    AccountPair accountPair_;
    bool entering_ = false;
    std::string draft_;
    std::optional<std::string> problem_;
    bool copied_ = false;
    int copyGeneration_ = 0;

    QLabel* heading_ = nullptr;
    QStackedWidget* row_ = nullptr;
    QPushButton* invite_ = nullptr;
    QLabel* code_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* renew_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* joinButton_ = nullptr;
    QPushButton* bottom_ = nullptr;
    platform::RunLoop::TimerId ticker_ = platform::RunLoop::noTimer;
    std::shared_ptr<InvitationCard*> ticket_;
};

} // namespace fernlow::app
