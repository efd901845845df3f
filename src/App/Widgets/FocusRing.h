#pragma once

#include <QPointer>
#include <QWidget>

namespace fernlow::app {

// The keyboard focus made visible inside one panel: a rounded ring drawn over the panel around the control that
// holds the focus. The panels draw their buttons and labels themselves, flat and without the style's focus frame,
// so without it a Tab press moves the focus where nobody can see it. A button gets the ring when the focus came by
// the keyboard (Tab, Backtab, a shortcut), never from a click; a text field has it whenever it takes the text, as
// a field shows where typing goes. A control may name a larger widget to ring in its place (a text field inside its
// capsule) with the property `targetProperty`. The ring takes no pointer and no focus. Main thread only.
class FocusRing final : public QWidget {
public:
    // The widget property naming the ancestor to ring in a control's place: a QWidget* stored as a QObject*.
    static constexpr const char* targetProperty = "fernlowFocusRingTarget";

    // Keeps a ring over `panel` for as long as the panel lives; a second call on the same panel returns the first
    // ring.
    static FocusRing* install(QWidget& panel);
    static FocusRing* of(const QWidget& panel);

    // The widget ringed now, or none.
    QWidget* target() const { return target_.data(); }
    // Where the ring runs, in the panel's coordinates; empty while nothing is ringed.
    QRectF ring() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FocusRing(QWidget& panel);
    void follow(QWidget* focused, bool keyboard);

    QPointer<QWidget> target_;
};

} // namespace fernlow::app
