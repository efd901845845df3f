#pragma once

#include "Wallpaper/Notes/InlineNotes.h"
#include "Wallpaper/Notes/NoteBar.h"

#include <QPointer>
#include <QWidget>
#include <QRect>

#include <optional>


namespace fernlow::scene {
class PastureControls;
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
    DesktopNotes(scene::PastureControls& scene, NoteAudio& audio, QRect geometry, std::optional<int> bottomInset,
                 const NotePasture* pasture = nullptr);
    ~DesktopNotes() override;

    void advance(double now) override;
    void suspend() override;
    void close(bool sent, bool immediate) override;
    void lift() override;
    void lower() override;
    bool wantsBackdrop() const override;
    void showBackdrop(std::vector<std::uint8_t> bgra, int width, int height) override;

    // Whether a compositing manager runs on the X screen of the program; false without an X display.
    static bool compositorRuns();
    // For tests: pretends one runs, or not, in place of asking the X server.
    static void setCompositorForTesting(std::optional<bool> runs);

    QWidget* window() const { return window_; }
    NoteBar* bar() const { return bar_; }
    // The meadow beneath the glass; shown only without a compositing manager.
    QWidget* backdrop() const;

private:
    // Deleted later, never from inside one of its own button handlers.
    QPointer<QWidget> window_;
    QPointer<NoteBar> bar_;
    class Backdrop;
    QPointer<Backdrop> backdrop_;
    // The answer of compositorRuns(), asked again now and then, since a compositor may start or stop meanwhile.
    bool compositor_ = true;
    // The glass's segment count at the latest frame, and the count the next backdrop is sure to show.
    std::size_t advanced_ = 0;
    std::size_t settled_ = 0;
    double compositorAsked_ = -1;
};

} // namespace fernlow::wallpaper
