#pragma once

#include "Wallpaper/InlineNotes.h"
#include "Wallpaper/NoteBar.h"

#include <QPointer>
#include <QWidget>
#include <QRect>

#include <optional>


namespace fernlow::scene {
class Simulation;
}

namespace fernlow::wallpaper {

class NoteAudio;
struct NotePasture;

// A note on the desktop: the note bar in a see-through window of its own over one screen. The meadow window stays
// at the desktop layer and lets the pointer pass; this window sits just above it (kept below the user's other
// windows) and, while lifted, takes the pointer and the keyboard. Main thread only.
class DesktopNotes final : public InlineNotes {
public:
    // geometry: the screen's rectangle in the window system's coordinates.
    DesktopNotes(scene::Simulation& scene, NoteAudio& audio, QRect geometry, std::optional<int> bottomInset,
                 const NotePasture* pasture = nullptr);
    ~DesktopNotes() override;

    void advance(double now) override;
    void suspend() override;
    void close(bool sent, bool immediate) override;
    void lift() override;
    void lower() override;

    QWidget* window() const { return window_; }
    NoteBar* bar() const { return bar_; }

private:
    // Deleted later, never from inside one of its own button handlers.
    QPointer<QWidget> window_;
    QPointer<NoteBar> bar_;
};

} // namespace fernlow::wallpaper
