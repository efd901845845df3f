#pragma once

#include "App/Companion/Companion.h"

#include <QAbstractButton>

class QLabel;

namespace fernlow::app {

class WoolPortrait;

// One companion in the panel's grid: the wool portrait with the name and the status line, above them in a grid of
// several columns, beside them otherwise. The sheep lifts a little while the pointer is over the label.
class CompanionLabel final : public QAbstractButton {
public:
    CompanionLabel(Companion person, bool horizontal, double size, bool selected, QWidget* parent = nullptr);

    const Companion& person() const { return person_; }
    bool horizontal() const { return horizontal_; }
    double portraitSize() const { return size_; }
    bool selected() const { return selected_; }
    bool hovering() const { return hover_; }
    WoolPortrait& portrait() const { return *portrait_; }
    QLabel& nameLabel() const { return *name_; }
    QLabel& statusLabel() const { return *status_; }

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Companion person_;
    bool horizontal_;
    double size_;
    bool selected_;
    bool hover_ = false;
    WoolPortrait* portrait_;
    QLabel* name_;
    QLabel* status_;
};

} // namespace fernlow::app
