/*
 * Keeps the installed program picture in step with a stored preference. choose() writes the
 * preference and apply() compares it with showingPair_, installs the picture and tells the
 * observers.
 */
#include "App/Tray/DockIconChoice.h"

#include "App/Tray/CloudLambPainter.h"
#include "App/Tray/CloudLambStatus.h"

#include <QApplication>

namespace fernlow::app {

DockIconChoice& DockIconChoice::shared() {
    static DockIconChoice* choice = [] {
        // The program's own icon stands until a preference asks for the other picture.
        QApplication::setWindowIcon(CloudLambPainter::icon(CloudLamb::idle));
        // The stored wish is not applied here; showingPair_ starts false, which matches the icon
        // just set.
        return new DockIconChoice(platform::Defaults::standard());
    }();
    return *choice;
}

DockIconChoice::DockIconChoice(platform::Defaults& defaults) : defaults_(defaults) {
    pairPicture = [] { return std::optional<QIcon>(CloudLambPainter::pairIcon()); };
    install = [](const std::optional<QIcon>& picture) {
        QApplication::setWindowIcon(picture ? *picture : CloudLambPainter::icon(CloudLamb::idle));
        CloudLambStatus::shared().setRestingIcon(picture);
    };
}

void DockIconChoice::apply() {
    const bool wanted = prefersPair();
    if (wanted == showingPair_) return;
    if (wanted) {
        std::optional<QIcon> picture = pairPicture ? pairPicture() : std::nullopt;
        // Leaves showingPair_ unchanged, so the next apply() tries again.
        if (!picture || picture->isNull()) return;
        if (install) install(picture);
    } else if (install) {
        install(std::nullopt);
    }
    showingPair_ = wanted;
    // Observers run after the flag has changed, from a copy they may alter.
    const auto told = observers;
    for (const auto& observer : told) {
        if (observer) observer();
    }
}

void DockIconChoice::choose(bool pair) {
    // Stored first, because apply() reads the preference back.
    defaults_.set(key, pair);
    apply();
}

} // namespace fernlow::app
