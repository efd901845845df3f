/*
 * Stands in for the pasture menu with one disabled entry, while the operations only write a log
 * line or hand back the same unavailable text.
 */
#include "App/CircleMenu.h"

#include "Platform/Log.h"
#include "Scene/Base/Text.h"

namespace fernlow::app {

using scene::L;

CircleMenu::CircleMenu() {
    menu_ = std::make_unique<QMenu>(QString::fromStdString(L("共享牧场", "Shared Pasture")));
    QAction* note = menu_->addAction(QString::fromStdString(unavailable()));
    note->setEnabled(false);
}

CircleMenu::~CircleMenu() = default;

std::string CircleMenu::unavailable() {
    return L("共享牧场还没有做好。", "Shared pastures are not available yet.");
}

void CircleMenu::openBrindo() { platform::logInfo("circle", "Inviting a partner is not available yet"); }

// The answer arrives before this call returns, so the caller must be ready for it; an empty
// callback is skipped.
void CircleMenu::pairInPopover(const std::string& /*text*/, std::function<void(std::optional<std::string>)> answer) {
    if (answer) answer(unavailable());
}

void CircleMenu::startPlay() { platform::logInfo("circle", "Pairing is not available yet"); }

void CircleMenu::joinPlay() { platform::logInfo("circle", "Joining by code is not available yet"); }

} // namespace fernlow::app
