/*
 * Wraps a Qt colour dialog as the shared palette. Colour changes in the dialog go out through
 * `action`, and its hide event leads to `willClose`, so closing by code, by the window's button or
 * by Escape takes the same path.
 */
#include "App/Welcome/WelcomePalette.h"

#include <QColorDialog>
#include <QHideEvent>

namespace fernlow::app {

namespace {

// A non-modal colour dialog without buttons: every change is a pick, and hiding it in any way ends the editing.
class DialogPalette final : public WelcomePalette {
public:
    DialogPalette() {
        dialog_.setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        dialog_.setModal(false);
        QObject::connect(&dialog_, &QColorDialog::currentColorChanged, [this](const QColor& color) {
            if (!action || !color.isValid()) return;
            const QColor rgb = color.toRgb();
            action(rgb.redF(), rgb.greenF(), rgb.blueF());
        });
        dialog_.onHide = [this] {
            // The handler may let go of itself while it runs.
            std::function<void()> closing = willClose;
            if (closing) closing();
        };
    }

    void setTitle(const std::string& title) override { dialog_.setWindowTitle(QString::fromStdString(title)); }
    void setColor(double red, double green, double blue) override {
        dialog_.setCurrentColor(QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green),
                                                 static_cast<float>(blue)));
    }
    bool isVisible() const override { return dialog_.isVisible(); }
    // The frame's width, window borders included, unlike the dialog's own width().
    int width() const override { return dialog_.frameGeometry().width(); }
    void moveTopLeft(QPoint topLeft) override { dialog_.move(topLeft); }
    // The dialog is shown first, because a hidden window cannot be activated.
    void bringToFront() override {
        dialog_.show();
        dialog_.raise();
        dialog_.activateWindow();
    }
    // Hiding is enough: hideEvent() tells `willClose`. A dialog that is already hidden gets no new
    // event from this call.
    void close() override { dialog_.hide(); }

private:
    class Dialog final : public QColorDialog {
    public:
        std::function<void()> onHide;

    protected:
        void hideEvent(QHideEvent* event) override {
            QColorDialog::hideEvent(event);
            if (onHide) onHide();
        }
    };

    Dialog dialog_;
};

} // namespace

WelcomePalette& WelcomePalette::shared() {
    // Held by pointer so that no widget is destroyed during static destruction, after the
    // QApplication has gone.
    static WelcomePalette* palette = new DialogPalette();
    return *palette;
}

} // namespace fernlow::app
