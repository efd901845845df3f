/*
 * Builds a note bar over the given frame of the host and forwards the stage's calls to it, each
 * guarded because the QPointer turns null if Qt deletes the bar first.
 */
#include "App/Stage/StageNotes.h"

#include <QWidget>

namespace fernlow::app {

StageNotes::StageNotes(scene::PastureControls& scene, wallpaper::NoteAudio& audio, QWidget& host, QRect frame) {
    bar_ = new wallpaper::NoteBar(scene, audio, QRect(QPoint(0, 0), frame.size()), std::nullopt);
    bar_->onClose = [this] {
        if (onClose) {
            // Moved to a local first, so it runs at most once and stays alive even if it destroys
            // this object.
            auto done = std::move(onClose);
            onClose = nullptr;
            done();
        }
    };
    bar_->mount(&host);
    bar_->setGeometry(frame);
}

StageNotes::~StageNotes() {
    if (bar_) {
        // Cut before closing, so the close cannot call back into an object being destroyed.
        bar_->onClose = nullptr;
        bar_->close(false, true);
        // Never deleted from inside one of its own button handlers.
        bar_->deleteLater();
    }
}

void StageNotes::advance(double now) {
    if (bar_) bar_->advance(now);
}

void StageNotes::suspend() {
    if (bar_) bar_->suspend();
}

void StageNotes::close(bool sent, bool immediate) {
    if (bar_) bar_->close(sent, immediate);
}

void StageNotes::lift() {
    if (!bar_) return;
    bar_->show();
    bar_->raise();
    bar_->setFocus(Qt::OtherFocusReason);
}

void StageNotes::lower() {
    if (bar_) bar_->hide();
}

} // namespace fernlow::app
