#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

class QPushButton;

namespace fernlow::app {

class CircleMenu;
class Commerce;

// The small "My account" link that opens the account screen as a sheet over its window. Each opening makes a fresh
// screen, so typed text starts empty.
class AccountLink final : public QWidget {
public:
    explicit AccountLink(CircleMenu* menu, QWidget* parent = nullptr, Commerce* commerce = nullptr);
    ~AccountLink() override;

    bool isOpen() const { return sheet_ != nullptr; }
    QDialog* sheet() const { return sheet_; }
    QPushButton& button() const { return *button_; }
    void open();

private:
    CircleMenu* menu_;
    Commerce* commerce_;
    QPushButton* button_ = nullptr;
    QPointer<QDialog> sheet_;
};

} // namespace fernlow::app
