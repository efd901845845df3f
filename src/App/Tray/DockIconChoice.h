#pragma once

#include "Platform/Defaults.h"

#include <QIcon>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::app {

// The user's choice between the two pictures that stand for the running program: the lamb in its cloud (the
// program's own icon) or the pair of lambs. The chosen picture is the resting picture of the tray icon, which is
// where a program that keeps running without windows shows itself on a Linux desktop, and the icon of its
// windows. One for the process; main thread only.
class DockIconChoice {
public:
    static constexpr const char* key = "dock.prefersPair";

    static DockIconChoice& shared();
    explicit DockIconChoice(platform::Defaults& defaults);

    // The pair picture is the one installed now (not merely the stored wish).
    bool showingPair() const { return showingPair_; }
    bool prefersPair() const { return defaults_.boolean(key).value_or(false); }

    // Brings the installed picture in line with the stored preference; nothing when they already agree.
    void apply();
    void refresh() { apply(); }
    // The picker's choice: stores it and applies it.
    void choose(bool pair);

    // The pair picture; none when it cannot be had, and then nothing changes (tests replace it).
    std::function<std::optional<QIcon>()> pairPicture;
    // Installs a picture, or with none the program's own icon again (tests replace it).
    std::function<void(const std::optional<QIcon>&)> install;
    // Told after every change of showingPair().
    std::vector<std::function<void()>> observers;

private:
    platform::Defaults& defaults_;
    bool showingPair_ = false;
};

} // namespace fernlow::app
