#pragma once

#include <QAbstractButton>

namespace fernlow::app {

// The round close button of a panel: a small cross on a faint circle that brightens while the pointer is over it.
class MeadowClose : public QAbstractButton {
public:
    explicit MeadowClose(QWidget* parent = nullptr);

    bool hovering() const { return hovering_; }
    // The opacity of the circle behind the cross.
    double circleOpacity() const { return hovering_ ? 0.13 : 0.055; }

    QSize sizeHint() const override { return QSize(26, 26); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovering_ = false;
};

} // namespace fernlow::app
