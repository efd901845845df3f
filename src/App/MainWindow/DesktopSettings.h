#pragma once

#include "App/PanelModel/PasturePanel.h"
#include "App/MainWindow/PreferenceRow.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace fernlow::app {

class ConnectionPage;
class PreferenceRow;

class AccountScreen;
class MeadowPortrait;

// The settings sheet of the main window: three sections (General, Wallpaper, Appearance), a footer with About and
// the help link. It changes no setting itself: each control sends an action through the panel, opens another pane,
// or closes the sheet with an action the gallery performs once the sheet is gone.
class DesktopSettings final : public QDialog {
public:
    enum class Section { general, wallpaper, appearance };

    DesktopSettings(PasturePanel& panel, QWidget* parent);
    ~DesktopSettings() override;

    // Recomputes every row from the panel and the settings.
    void update();
    Section section() const { return section_; }
    void showSection(Section section);

    // Called once the sheet has closed, however it closed.
    std::function<void()> onDismissed;

    // The rows, for the window's tests.
    QCheckBox& loginSwitch() const { return *login_; }
    QCheckBox& interactionSwitch() const { return *interaction_; }
    QCheckBox& followSwitch() const { return *follow_; }
    QPushButton& qualityButton(scene::Quality quality) const;
    QLabel& qualityCaption() const { return *qualityCaption_; }
    QPushButton& pauseRow() const { return *pause_; }
    QPushButton& resetRow() const { return *reset_; }
    QPushButton& aboutButton() const { return *about_; }
    QPushButton& accountButton() const { return *accountButton_; }
    QLabel& accountLine() const { return *account_; }
    const MeadowPortrait& accountPortrait() const { return *accountPortrait_; }
    ConnectionPage* connectionPage() const;
    // Answers the reset confirmation: the destructive button (true) or cancel. Replaced by tests.
    std::function<bool(const QString& title, const QString& message)> confirm;
    // Opens a web page the help link leads to in the user's browser. Replaced by tests.
    std::function<void(const std::string& page)> openPage;
    QPushButton& helpButton() const { return *help_; }

protected:
    void done(int result) override;
    bool event(QEvent* event) override;

private:
    QWidget* general();
    QWidget* wallpaper();
    QWidget* appearance();
    void send(PasturePanel::Action::Kind kind);
    void closeThen(PasturePanel::Action::Kind kind);
    void confirmReset();
    // The connection page over the sheet, one at a time; it closes itself, and goes with the sheet.
    void openConnection();
    QString resetTitle() const;
    // The tabs, the frame-rate segments and the account button carry the accent of the appearance in their style
    // sheets; a switch of the desktop's appearance while the sheet is open gives them the new one.
    void restyle();

    PasturePanel& panel_;
    Section section_ = Section::general;
    QStackedWidget* sections_ = nullptr;
    std::vector<QPushButton*> tabs_;
    QLabel* account_ = nullptr;
    int accountObserver_ = -1;
    QPushButton* accountButton_ = nullptr;
    MeadowPortrait* accountPortrait_ = nullptr;
    // Shown over the sections while the panel shows the account.
    AccountScreen* accountScreen_ = nullptr;
    QCheckBox* login_ = nullptr;
    QCheckBox* interaction_ = nullptr;
    QCheckBox* follow_ = nullptr;
    QButtonGroup* quality_ = nullptr;
    QLabel* qualityCaption_ = nullptr;
    PreferenceRow* pause_ = nullptr;
    PreferenceRow* reset_ = nullptr;
    QPushButton* about_ = nullptr;
    QPushButton* help_ = nullptr;
    QPointer<ConnectionPage> connectionPage_;
    bool updating_ = false;
    bool dismissed_ = false;
};

} // namespace fernlow::app
