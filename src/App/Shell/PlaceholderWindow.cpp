/*
 * Builds a small window of heading, text and a button row, and reports its closing and hiding
 * through callbacks the owner may leave unset. The widgets are children of the window, so Qt
 * deletes them with it.
 */
#include "App/Shell/PlaceholderWindow.h"

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fernlow::app {

PlaceholderWindow::PlaceholderWindow(const std::string& title, const std::string& text, QWidget* parent,
                                     Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto* heading = new QLabel(QString::fromStdString(title), this);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    layout->addWidget(heading);
    text_ = new QLabel(QString::fromStdString(text), this);
    text_->setWordWrap(true);
    layout->addWidget(text_);
    buttons_ = new QHBoxLayout();
    // The stretch goes in before any button, which pushes the buttons to the right in the order
    // they are added.
    buttons_->addStretch(1);
    layout->addLayout(buttons_);
    setMinimumWidth(340);
}

QPushButton* PlaceholderWindow::addButton(const std::string& title, std::function<void()> action) {
    auto* button = new QPushButton(QString::fromStdString(title), this);
    // An empty action is allowed and does nothing; calling an empty std::function would throw.
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    buttons_->addWidget(button);
    return button;
}

void PlaceholderWindow::setText(const std::string& text) { text_->setText(QString::fromStdString(text)); }

void PlaceholderWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Runs after the base class has handled the event, so a refused close isn't reported. Closing
    // a visible window also hides it, so onHidden follows onClosed.
    if (event->isAccepted() && onClosed) onClosed();
}

void PlaceholderWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (onHidden) onHidden();
}

} // namespace fernlow::app
