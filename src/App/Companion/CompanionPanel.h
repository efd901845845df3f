#pragma once

#include "App/Companion/Companion.h"
#include "App/Companion/CompanionPasture.h"
#include "App/Companion/CompanionServices.h"
#include "Platform/RunLoop.h"
#include "SceneBase/Theme.h"
#include "Scene/Settings/CompanionDays.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace fernlow::app {

class AccountLink;
class CompanionInvitationCard;
class CompanionLabel;
class CompanionMetrics;
class CompanionSharingMenu;
class CompanionWeek;
class PasturePanel;
class QuielMeadow;

// The main window's block of the people of the shared pasture: the user's sheep and every other member as a
// small portrait with a name and a status line, the selected friend's week of flowers, the activity card and the
// sharing controls; or, for a user who shares no pasture, the alone card, from which the example group can be
// looked at. It keeps only its view state (the selected friend, the chosen day, whether the day's details are open)
// and reads everything else anew on every change of the panel model and, while it is shown, every 10 seconds.
class CompanionPanel final : public QWidget {
public:
    using Day = scene::CompanionDays::Day;
    static constexpr double refreshInterval = 10;

    CompanionPanel(PasturePanel& panel, double width, QWidget* parent = nullptr);
    CompanionPanel(PasturePanel& panel, double width, CompanionServices services, QWidget* parent = nullptr);
    ~CompanionPanel() override;

    // The companion list at a date: the user first, then the friends.
    static std::vector<Companion> companions(const CompanionPasture& pasture, bool example,
                                             const std::optional<scene::SheepLook>& ownLook,
                                             const std::function<std::optional<double>(std::string_view)>& lastSeen,
                                             double now);
    // The newest touch from a friend as a line ("14:05 tapped"), while it is younger than a day.
    static std::optional<std::string> latestTouch(const CompanionPasture& pasture, std::string_view id, double now);
    // The grid's portrait size for a number of companions.
    static double portraitSize(std::size_t count);

    // Reads everything again and redraws what changed.
    void refresh();
    double panelWidth() const { return width_; }
    void setPanelWidth(double width);

    // View state.
    const std::optional<std::string>& selection() const { return selection_; }
    const std::optional<double>& selectedDate() const { return selectedDate_; }
    bool showingDetails() const { return showingDetails_; }
    void select(std::optional<std::string> key);
    void chooseDate(std::optional<double> date);
    void setShowingDetails(bool showing);

    // What the panel shows now, for the window's tests.
    bool exampleShown() const;
    const std::vector<Companion>& shownCompanions() const { return view_.companions; }
    const std::optional<Companion>& selectedCompanion() const { return view_.selected; }
    const std::vector<Day>& shownWeek() const { return view_.week; }
    QuielMeadow* aloneCard() const { return alone_; }
    CompanionWeek* week() const { return week_; }
    CompanionMetrics* metrics() const { return metrics_; }
    QLabel* teamTitle() const { return teamTitle_; }
    QLabel* connectionLine() const { return connectionLine_; }
    QWidget* waitingCard() const { return waiting_; }
    CompanionSharingMenu* sharingMenu() const { return sharing_; }
    QPushButton* exitPreview() const { return exitPreview_; }
    QPushButton* groupPreview() const { return groupPreview_; }
    CompanionInvitationCard* invitationCard() const { return invitation_; }
    // "My account", made when an account is first signed in and kept over rebuilds with its sheet; hidden while
    // nobody is signed in.
    AccountLink* accountLink() const { return accountLink_; }
    const std::vector<CompanionLabel*>& labels() const { return labels_; }
    // Whether the grid lays its labels out in columns, and how many.
    bool gridHorizontal() const { return view_.horizontal; }
    int gridColumns() const { return view_.columns; }
    int gridRowSpacing() const { return view_.rowSpacing; }
    bool stackedLayout() const { return view_.width < 600; }

    // Whether the 10-second refresh runs: only while the panel is shown.
    bool refreshesOnItsOwn() const { return timer_ != platform::RunLoop::noTimer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct View {
        double width = 0;
        bool busy = false;
        bool signedIn = false;
        std::optional<std::string> problem;
        bool inPasture = false;
        bool example = false;
        bool pair = false;
        std::optional<std::pair<std::string, double>> code;
        std::vector<Companion> companions;
        std::optional<Companion> selected;
        std::vector<Day> week;
        Day day;
        bool showDetails = false;
        bool canNudge = true;
        std::set<std::string, std::less<>> peers;
        std::optional<std::string> connectionLine;
        std::string waitingStatus;
        std::string title;
        bool horizontal = false;
        int columns = 1;
        int rowSpacing = 10;
        scene::Theme theme;
        circle::CircleMember::Mood mood = circle::CircleMember::Mood::calm;
        int alonePage = 0;
        friend bool operator==(const View&, const View&) = default;
    };

    View compute(const CompanionPasture& pasture, double now) const;
    void build();
    QWidget* buildContent(QWidget* parent);
    QWidget* buildTeam(QWidget* parent);
    QWidget* buildFriendColumn(QWidget* parent);
    QWidget* buildWaiting(QWidget* parent);
    QWidget* buildSharingRow(QWidget* parent);
    void attachMemberMenu(CompanionLabel* label);
    void clearPointers();
    void startRefreshing();
    void stopRefreshing();

    PasturePanel& panel_;
    std::shared_ptr<CompanionServices> services_;
    double width_;
    std::optional<std::string> selection_;
    std::optional<double> selectedDate_;
    bool showingDetails_ = false;
    // The tip of the alone card, kept over rebuilds, and the scene it was shown for.
    int alonePage_ = 0;
    std::string aloneTheme_;
    std::optional<bool> lastInPasture_;
    bool lastExample_ = false;
    bool built_ = false;
    View view_;
    CompanionPasture pasture_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    QuielMeadow* alone_ = nullptr;
    CompanionWeek* week_ = nullptr;
    CompanionMetrics* metrics_ = nullptr;
    QLabel* teamTitle_ = nullptr;
    QLabel* connectionLine_ = nullptr;
    QWidget* waiting_ = nullptr;
    CompanionSharingMenu* sharing_ = nullptr;
    QPushButton* exitPreview_ = nullptr;
    QPushButton* groupPreview_ = nullptr;
    CompanionInvitationCard* invitation_ = nullptr;
    AccountLink* accountLink_ = nullptr;
    std::vector<CompanionLabel*> labels_;
    platform::RunLoop::TimerId timer_ = platform::RunLoop::noTimer;
    std::shared_ptr<bool> alive_;
};

} // namespace fernlow::app
