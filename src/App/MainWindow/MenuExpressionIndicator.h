#pragma once

#include "App/Tray/CloudLambStatus.h"

#include <QWidget>

#include <memory>

namespace fernlow::app {

// The small sign at the end of the expressions row: a play symbol in the accent colour at rest, and while the tray
// lamb plays its expressions, the frame the tray shows, in the row's text colour.
class MenuExpressionIndicator : public QWidget {
public:
    explicit MenuExpressionIndicator(CloudLambStatus& status, QWidget* parent = nullptr);
    ~MenuExpressionIndicator() override;

    bool showsFrame() const { return status_.previewImage().has_value(); }
    QSize sizeHint() const override { return QSize(21, 21); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CloudLambStatus& status_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace fernlow::app
