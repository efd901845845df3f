#pragma once

#include "App/Circle/PairingInputParser.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace fernlow::platform {
struct Error;
}

namespace fernlow::app {

class CircleMenu;
class Commerce;

// The invitation window's content while an account is signed in: invite a partner by postcard link, e-mail or
// pairing code, or join one by a received link or code; once the account's pair room is joined, a short status.
// Its state lives as long as the widget, which the window makes anew for every signed-in account.
class InvitationActions final : public QWidget {
public:
    enum class Method { card, email, code };

    // How a joined code ended, as the pasture hub reports it.
    enum class Joined { pasture, duo };

    // What the view reaches outside the account session. The pasture hub has no joining yet and the menu no pairing
    // code flow, so the defaults answer that it is not available.
    struct Seams {
        // Claims a six-digit code; answers what it joined, or none and the hub's problem text (if any).
        std::function<void(const std::string& code,
                           std::function<void(std::optional<Joined>, std::optional<std::string> problem)>)>
            join;
        // Asks the menu for a pairing code to give to a partner, shown outside this window.
        std::function<void(CircleMenu*)> generatePairingCode;
        // Writes the text to the clipboard; false when it was refused.
        std::function<bool(const std::string&)> writeClipboard;
    };
    static Seams& seams();

    InvitationActions(CircleMenu* menu, std::string account, bool joining, std::function<void()> close,
                      QWidget* parent = nullptr, Commerce* commerce = nullptr);
    ~InvitationActions() override;

    // The feedback text of a failed request.
    static std::string failureText(const platform::Error& error);

    void send(Method kind);
    void accept();
    void setMethod(Method method);

    // State and parts, for tests.
    Method method() const { return method_; }
    bool working() const { return working_; }
    bool sent() const { return sent_; }
    bool paired() const;
    const std::string& account() const { return account_; }
    std::string feedback() const;
    QLineEdit& entryField() const { return *incoming_; }
    QLineEdit& recipientField() const { return *recipient_; }
    QPushButton& joinButton() const { return *join_; }
    QPushButton& emailButton() const { return *emailSend_; }
    QPushButton& doneButton() const { return *done_; }
    bool entryFocused() const { return entering_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void update();
    void setFeedback(std::string text);
    void finish();
    std::string recipient() const;

    Commerce& commerce_;
    CircleMenu* menu_;
    std::string account_;
    bool joining_;
    std::function<void()> close_;
    int observer_ = 0;

    Method method_ = Method::card;
    std::string feedback_;
    bool working_ = false;
    bool sent_ = false;
    bool entering_ = false;

    QLabel* title_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QPushButton* done_ = nullptr;
    QWidget* pairedPart_ = nullptr;
    QLabel* pairedNotice_ = nullptr;
    QPushButton* reconnect_ = nullptr;
    QWidget* invitePart_ = nullptr;
    QWidget* choosing_ = nullptr;
    QWidget* invited_ = nullptr;
    QButtonGroup* methods_ = nullptr;
    QLabel* note_ = nullptr;
    QStackedWidget* controls_ = nullptr;
    QLineEdit* recipient_ = nullptr;
    QPushButton* emailSend_ = nullptr;
    QWidget* entryPart_ = nullptr;
    QLineEdit* incoming_ = nullptr;
    QPushButton* join_ = nullptr;
    QLabel* feedbackLabel_ = nullptr;
};

} // namespace fernlow::app
