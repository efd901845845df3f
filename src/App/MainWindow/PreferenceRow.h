#pragma once

#include "App/Widgets/PanelSymbol.h"

#include <QPushButton>

namespace fernlow::app {

// A settings row that opens or does something: its label, then a chevron at the trailing edge; the whole row is the
// button, 54 pixels high at least.
class PreferenceRow : public QPushButton {
public:
    PreferenceRow(const QString& title, PanelSymbol::Name icon, QWidget* parent = nullptr);

    PanelSymbol::Name icon() const { return icon_; }
    void setIcon(PanelSymbol::Name icon);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelSymbol::Name icon_;
};

} // namespace fernlow::app
