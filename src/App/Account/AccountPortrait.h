#pragma once

#include "SceneBase/SheepLook.h"
#include "SceneBase/Theme.h"

#include <QWidget>

namespace fernlow::app {

// The user's sheep in its outfit in a small landscape of a theme's light, drawn in code: the account views' portrait
// until the companion panel's rendered portraits exist. It keeps the composition's 258 × 170 proportion, scaled down
// to whatever size it is given.
class AccountPortrait final : public QWidget {
public:
    AccountPortrait(const scene::SheepLook& look, const scene::Theme& theme, QSize size, QWidget* parent = nullptr,
                    bool landscape = true);

    // The saved look from the standard settings, or the default look when none is saved.
    static scene::SheepLook savedLook();

    const scene::SheepLook& look() const { return look_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    scene::SheepLook look_;
    QColor zenith_;
    QColor horizon_;
    QColor grass_;
    bool landscape_;
};

} // namespace fernlow::app
