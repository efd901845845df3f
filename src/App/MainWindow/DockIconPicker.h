#pragma once

#include "App/Tray/DockIconChoice.h"

#include <QAbstractButton>
#include <QWidget>

namespace fernlow::app {

// The settings row that chooses the program's picture: its label, then a one-sheep and a two-sheep option; the
// option whose picture is installed carries a check badge in the accent colour.
class DockIconPicker : public QWidget {
public:
    explicit DockIconPicker(DockIconChoice& choice, QWidget* parent = nullptr);
    ~DockIconPicker() override;

    QAbstractButton& option(bool pair) const { return pair ? *pair_ : *single_; }
    // Re-reads which picture is installed.
    void sync();

private:
    DockIconChoice& choice_;
    QAbstractButton* single_;
    QAbstractButton* pair_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace fernlow::app
