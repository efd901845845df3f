/*
 * Hosts the note bar in a frameless window and forwards calls to it; when the bar closes, the
 * window is hidden first and then the owner's onClose runs.
 */
#include "Wallpaper/DesktopNotes.h"

#include "Wallpaper/NoteBar.h"

#include <QWidget>

namespace fernlow::wallpaper {

DesktopNotes::DesktopNotes(scene::Simulation& scene, NoteAudio& audio, QRect geometry, std::optional<int> bottomInset,
                           const NotePasture* pasture) {
    window_ = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    window_->setAttribute(Qt::WA_TranslucentBackground);
    window_->setAttribute(Qt::WA_ShowWithoutActivating, false);
    window_->setWindowTitle("Fernlow note");
    window_->setGeometry(geometry);
    bar_ = new NoteBar(scene, audio, QRect(QPoint(0, 0), geometry.size()), bottomInset, pasture);
    bar_->onClose = [this] {
        lower();
        if (onClose) {
            // Moved out and cleared before the call, so a handler runs at most once and one that
            // sets a new onClose does not have it wiped.
            auto done = std::move(onClose);
            onClose = nullptr;
            done();
        }
    };
    bar_->mount(window_);
}

DesktopNotes::~DesktopNotes() {
    if (bar_) {
        // Cleared before close(), so that closing the bar here cannot call back into a
        // half-destroyed object or notify the owner.
        bar_->onClose = nullptr;
        bar_->close(false, true);
        bar_->deleteLater();
    }
    if (window_) {
        window_->hide();
        window_->deleteLater();
    }
}

void DesktopNotes::advance(double now) {
    if (bar_) bar_->advance(now);
}

void DesktopNotes::suspend() {
    if (bar_) bar_->suspend();
}

void DesktopNotes::close(bool sent, bool immediate) {
    if (bar_) bar_->close(sent, immediate);
}

void DesktopNotes::lift() {
    // The QPointer reads null once Qt has deleted the window.
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (bar_) bar_->setFocus(Qt::ActiveWindowFocusReason);
}

void DesktopNotes::lower() {
    if (window_) window_->hide();
}

} // namespace fernlow::wallpaper
