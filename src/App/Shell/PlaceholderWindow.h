#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace fernlow::app {

// A plain window that stands where a window of the program is not built yet: it says so in words, and offers the
// buttons that let the user go on.
class PlaceholderWindow : public QWidget {
public:
    PlaceholderWindow(const std::string& title, const std::string& text, QWidget* parent = nullptr,
                      Qt::WindowFlags flags = Qt::Window);

    QPushButton* addButton(const std::string& title, std::function<void()> action);
    void setText(const std::string& text);

    // Called when the window closes, by the user or the program.
    std::function<void()> onClosed;
    // Called when the window is hidden in any way (a popup that the user clicked away).
    std::function<void()> onHidden;

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* text_;
    QHBoxLayout* buttons_;
};

} // namespace fernlow::app
