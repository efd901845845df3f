#pragma once

#include "App/Widgets/PanelSymbol.h"

#include <QCheckBox>

namespace fernlow::app {

// A settings row with a switch: the label stretched over the row and a small switch in the accent colour at its
// trailing edge.
class PreferenceSwitch : public QCheckBox {
public:
    PreferenceSwitch(const QString& title, PanelSymbol::Name icon, QWidget* parent = nullptr);

    PanelSymbol::Name icon() const { return icon_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& point) const override { return rect().contains(point); }

private:
    PanelSymbol::Name icon_;
};

} // namespace fernlow::app
