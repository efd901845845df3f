#pragma once

#include "Wallpaper/Notes/NoteGlass.h"
#include "Wallpaper/Notes/NotePasture.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QToolButton;

namespace fernlow::scene {
class PastureControls;
}

namespace fernlow::wallpaper {

class NoteAudio;

// A sheep note written over a running pasture scene: the handwriting glass the size of the scene and a small pill of
// buttons. While it is open the scene keeps a sheep waiting at the glass (a scribe visit) and shows the user's ink
// on it; the user can preview the note (the sheep licks it onto the glass), call a water or stretch visit, and send
// the note to the writing partner. The scene is held weakly; a host ends the bar before it drops its scene.
// Main thread only.
class NoteBar final : public QWidget {
public:
    // Seconds between the editor's periodic refreshes (the partner may come and go).
    static constexpr double syncInterval = 0.65;
    // A scribe visit younger than this is removed on close; an older one walks away.
    static constexpr double settleAfter = 2.3;

    NoteBar(scene::PastureControls& scene, NoteAudio& audio, QRect frame, std::optional<int> bottomInset,
            const NotePasture* pasture = nullptr);
    ~NoteBar() override;

    // Installs the bar in a view: takes the keyboard, and a sheep comes to the glass.
    void mount(QWidget* view);
    void advance(double now);
    // Whether the host's frames put the ink on screen as they are drawn (a composited desktop or a window stage),
    // so that each frame settles the wet ink the frame before it drew; otherwise the host settles it itself.
    void settleInkByFrames(bool on) { settleByFrames_ = on; }
    // Whether the scene's frames hold the draft now: only while its scribe waits at the glass. Before the sheep is
    // there, as it leaves, or after a preview took it away, the glass paints every stroke itself, or the doodle would
    // vanish under buttons that still act on it.
    bool sceneHoldsDraft() const;
    void suspend();
    void close(bool sent, bool immediate);
    std::function<void()> onClose;

    // The buttons' actions, also reached by keys.
    void cancelNote() { close(false, false); }
    void undoLine() { glass_->undoStroke(); }
    void clearLines() { glass_->clear(); }
    void tryWriting();
    void deliver();
    void toggleSound();
    void showTools();
    void returnToDrawing();
    void replay();
    void water();
    void stretch();

    // What tests look at.
    NoteGlass& glass() const { return *glass_; }
    QWidget& bar() const { return *bar_; }
    bool previewing() const { return previewing_; }
    bool showingTools() const { return showingTools_; }
    bool ownsPlayback() const { return ownsPlayback_; }
    bool isClosed() const { return closed_; }
    const std::optional<std::string>& partnerID() const { return partnerID_; }
    QToolButton& sendButton() const { return *sendNote_; }
    QToolButton& undoButton() const { return *undoNote_; }
    QToolButton& previewButton() const { return *tryNote_; }
    QToolButton& speakerButton() const { return *speaker_; }
    // The buttons shown now, left to right.
    std::vector<QToolButton*> visibleButtons() const;
    void syncEditor();
    void layoutBar();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    scene::PastureControls* scene() const;
    bool mounted() const { return parentWidget() != nullptr; }
    bool glassShown() const { return !glass_->isHidden(); }
    void resumeDraft();
    void play(circle::VisitReason reason, const std::optional<circle::GlassDrawing>& drawing);
    void updateSpeaker();
    QToolButton* makeButton(const std::string& title, const char* icon, void (NoteBar::*action)());

    std::weak_ptr<scene::PastureControls> scene_;
    NoteAudio& audio_;
    const NotePasture& pasture_;
    NoteGlass* glass_;
    QWidget* bar_;
    QToolButton* leave_;
    QToolButton* undoNote_;
    QToolButton* clearNote_;
    QToolButton* tryNote_;
    QToolButton* sendNote_;
    QToolButton* speaker_;
    QToolButton* tools_;
    QToolButton* back_;
    std::vector<QToolButton*> actions_;
    std::vector<QToolButton*> reminders_;
    std::optional<std::string> partnerID_;
    double lastSync_ = 0;
    std::size_t framed_ = 0;
    bool settleByFrames_ = true;
    bool previewing_ = false;
    bool showingTools_ = false;
    bool ownsPlayback_ = false;
    bool closed_ = false;
    std::optional<int> bottomInset_;
    double barRadius_ = 20;
};

} // namespace fernlow::wallpaper
