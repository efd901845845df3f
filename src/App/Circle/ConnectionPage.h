#pragma once

#include "App/Circle/CircleActions.h"
#include "App/Circle/ConnectionTest.h"
#include "Platform/RunLoop.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace fernlow::app {

// The "Connection" page of the settings: the shared pasture's connection state in one line, the seven results of
// the connection test, help with actions for the state, and advanced details that can be copied or exported with
// the connection event log. It reads the pasture through the hub's actions and its live link; its test belongs to
// the page and is cancelled when the page goes.
class ConnectionPage : public QWidget {
public:
    explicit ConnectionPage(CircleActions& hub = CircleActions::shared(), platform::HttpClient* http = nullptr,
                            QWidget* parent = nullptr);
    ~ConnectionPage() override;

    // Opens the page in a window of its own over the parent; the window is deleted when it closes.
    static ConnectionPage* open(QWidget* parent);

    // The hub's state corrected by the last test.
    circle::ConnectionState state() const;
    // The lowest displayable version heard from a peer, in text order.
    std::optional<std::string> partner() const;
    std::vector<std::string> rows() const;
    std::string report() const;
    // The report and the event-log lines of the current link, as exported.
    std::string exportText() const;
    // Writes the export; the notice says how it went.
    bool exportTo(const std::string& path);

    ConnectionTest& test() { return test_; }
    // Called by "Done" and "Back to meadow"; closes the page's window unless set.
    std::function<void()> onDone;

    // The lines of the event log that belong to the room with that tag (none: lines that name no room).
    static std::vector<std::string> logLines(const std::vector<std::string>& lines, const std::optional<std::string>& tag);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void buildHelp(QVBoxLayout* into, QWidget* parent);
    QPushButton* button(const std::string& title, std::function<void()> action, QWidget* parent);
    void copy(const std::string& text);
    void exportLogs();
    void done();
    std::string partnerInstructions() const;

    CircleActions& hub_;
    ConnectionTest test_;
    QLabel* title_ = nullptr;
    QWidget* status_ = nullptr;
    QVBoxLayout* statusLayout_ = nullptr;
    // The state's lines and buttons, replaced only when what they say changes.
    QWidget* statusBody_ = nullptr;
    std::string statusKey_;
    QPushButton* runButton_ = nullptr;
    QLabel* spinner_ = nullptr;
    QWidget* results_ = nullptr;
    QVBoxLayout* resultsLayout_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* notice_ = nullptr;
    QToolButton* disclosure_ = nullptr;
    QWidget* detailsBox_ = nullptr;
    QLabel* details_ = nullptr;
    platform::RunLoop::TimerId ticker_ = platform::RunLoop::noTimer;
    std::shared_ptr<ConnectionPage*> ticket_;
};

} // namespace fernlow::app
