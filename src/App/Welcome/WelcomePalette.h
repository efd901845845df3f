#pragma once

#include <QPoint>

#include <functional>
#include <optional>
#include <string>

namespace fernlow::app {

// The program's one colour panel, which a welcome flow takes over while it colours the wool or the scarf and gives
// back when the panel closes. It reports every change while the user drags (no opacity control). The program's is
// a non-modal colour dialog; tests hand the flow one of their own.
class WelcomePalette {
public:
    virtual ~WelcomePalette() = default;

    // The program's dialog, made on first use and never released.
    static WelcomePalette& shared();

    virtual void setTitle(const std::string& title) = 0;
    // sRGB components 0 to 1, opacity 1. Nothing is reported for a colour set here.
    virtual void setColor(double red, double green, double blue) = 0;
    virtual bool isVisible() const = 0;
    virtual int width() const = 0;
    virtual void moveTopLeft(QPoint topLeft) = 0;
    virtual void bringToFront() = 0;
    // Closes the panel; it tells `willClose` as it goes.
    virtual void close() = 0;

    // The panel's action: each colour the user picks, as sRGB components (values outside 0..1 may come from a
    // wide-gamut colour).
    std::function<void(double red, double green, double blue)> action;
    // Told when the panel is about to close, however it closes.
    std::function<void()> willClose;
};

} // namespace fernlow::app
