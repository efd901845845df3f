#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fernlow::app {

class CircleMenu;
class Commerce;

// The invitation window's root: the account screen while nobody is signed in, the invitation actions for the
// signed-in address otherwise. The actions are made anew for every address, so another account starts with empty
// fields and no feedback.
class InvitationPanel final : public QWidget {
public:
    InvitationPanel(CircleMenu* menu, bool joining, std::function<void()> close, QWidget* parent = nullptr,
                    Commerce* commerce = nullptr);
    ~InvitationPanel() override;

    // The widget shown now: an AccountScreen or an InvitationActions.
    QWidget* content() const { return content_; }

private:
    void update();

    Commerce& commerce_;
    CircleMenu* menu_;
    bool joining_;
    std::function<void()> close_;
    int observer_ = 0;
    std::optional<std::optional<std::string>> shown_;
    QWidget* content_ = nullptr;
};

// Builds the invitation window, not yet shown: titled "Fernlow Brindo", closable, not resizable, its size following
// its content. Closing hides it; the menu keeps it and makes a new one when asked again after it closed.
std::unique_ptr<QWidget> makeInvitationWindow(CircleMenu* menu, bool joining, Commerce* commerce = nullptr);

} // namespace fernlow::app
