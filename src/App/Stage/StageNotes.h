#pragma once

#include "Wallpaper/Notes/InlineNotes.h"
#include "Wallpaper/Notes/NoteBar.h"

#include <QPointer>
#include <QRect>

class QWidget;

namespace fernlow::app {

// A note written on the main window's stage: the note bar laid over the stage inside the window itself, so it
// needs no window of its own. Main thread only.
class StageNotes final : public wallpaper::InlineNotes {
public:
    StageNotes(scene::PastureControls& scene, wallpaper::NoteAudio& audio, QWidget& host, QRect frame);
    ~StageNotes() override;

    void advance(double now) override;
    void suspend() override;
    void close(bool sent, bool immediate) override;
    void lift() override;
    void lower() override;

    wallpaper::NoteBar* bar() const { return bar_; }

private:
    QPointer<wallpaper::NoteBar> bar_;
};

} // namespace fernlow::app
