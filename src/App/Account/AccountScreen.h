#pragma once

#include "SceneBase/Theme.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace fernlow::app {

class CircleMenu;
class Commerce;

// The account screen: the e-mail sign-in form while nobody is signed in, the signed-in screen once an account is
// active. It does no network work of its own: every operation is a call on the account session, whose published
// state it redraws from. Its own state is only what the user types and which phase of the form shows. Fixed at the
// panel size.
class AccountScreen final : public QWidget {
public:
    enum class Field { address, code };

    struct Options {
        // Closing calls it when set, else the host's dismiss.
        std::function<void()> closeWindow;
        // When set, the header shows the "Settings" back button, which calls it.
        std::function<void()> back;
        scene::Theme theme = scene::Theme::golden();
    };

    static constexpr int width = 460;
    static constexpr int height = 420;

    // menu opens the partner invitation after "Invite a partner"; commerce defaults to the shared session.
    AccountScreen(CircleMenu* menu, Options options, QWidget* parent = nullptr, Commerce* commerce = nullptr);
    ~AccountScreen() override;

    // The host's dismiss, used when there is no closeWindow; closes the top-level window unless set.
    std::function<void()> dismiss;

    // The view's state and parts, for tests.
    bool enteringCode() const { return enteringCode_; }
    bool attempted() const { return attempted_; }
    bool showsSignedIn() const;
    std::optional<Field> focused() const;
    QLineEdit& addressField() const { return *address_; }
    QLineEdit& codeField() const { return *code_; }
    QPushButton& submitButton() const { return *submit_; }
    QPushButton* backButton() const { return back_; }
    QAbstractButton& closeButton() const { return *close_; }
    QLabel& noticeLabel() const { return *notice_; }
    QLabel& titleLabel() const { return *title_; }

    // The code filter: ASCII digits only, at most six.
    static QString filteredCode(const QString& typed);
    // The typed address, trimmed and lower-cased.
    std::string normalizedAddress() const;
    bool validEmail() const;

    void requestCode();
    void submit();
    void edit();
    void signOut();
    void invitePartner();
    void closeScreen();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildSignIn();
    QWidget* buildSignedIn();
    void formAppeared();
    void update();
    void setFocusTo(Field field);
    // Whether the pasture hub holds a two-person pairing, which makes inviting a partner pointless.
    bool pairingStored() const;

    Commerce& commerce_;
    CircleMenu* menu_;
    Options options_;
    int observer_ = 0;
    std::optional<std::string> shownAccount_;
    std::string lastNotice_;
    bool enteringCode_ = false;
    bool attempted_ = false;
    bool showHandoffNotice_ = false;
    bool updating_ = false;

    QPushButton* back_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* form_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* sentRow_ = nullptr;
    QLabel* sentLine_ = nullptr;
    QLabel* addressSymbol_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* code_ = nullptr;
    QPushButton* submit_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* resend_ = nullptr;
    QWidget* signedIn_ = nullptr;
    QLabel* accountLabel_ = nullptr;
    QLabel* offline_ = nullptr;
    QLabel* signedInNotice_ = nullptr;
    QPushButton* invite_ = nullptr;
    QPushButton* signOut_ = nullptr;
};

} // namespace fernlow::app
