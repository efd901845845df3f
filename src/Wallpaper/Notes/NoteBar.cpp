/*
 * Runs the note-writing layer over the meadow: a full-size writing glass, a pill of buttons above
 * it, and the scene's sheep visit kept in step with both. Strokes go from the glass through its
 * callbacks into the scene's draft ink, while advance(), called per frame, settles that ink,
 * notices when a visit has ended and refreshes the buttons. The mode lies in previewing_,
 * showingTools_ and ownsPlayback_, the last telling a visit started here from a friend's. mount()
 * comes first, as drawing and previews need a parent widget, and close() ends the bar for good.
 */
#include "Wallpaper/Notes/NoteBar.h"

#include "SceneBase/Text.h"
#include "Scene/Pasture/PastureControls.h"
#include "Wallpaper/NoteSounds/NoteAudio.h"

#include <QIcon>
#include <QKeyEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace fernlow::wallpaper {

using circle::VisitReason;
using scene::L;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A dark pill with white buttons, whatever the desktop's colour scheme.
QString barStyle(double radius) {
    return QString("#noteBar { background: rgba(28, 30, 36, 215); border-radius: %1px; }"
                   "QToolButton { color: white; border: none; font-size: 13px; font-weight: 500; }"
                   "QToolButton:disabled { color: rgba(255, 255, 255, 110); }"
                   "QToolButton:hover { background: rgba(255, 255, 255, 30); }")
        .arg(radius);
}

} // namespace

// Builds the child widgets and callbacks but asks for no visit; mount() does that. The audio and
// the pasture are kept by reference and must outlive the bar.
NoteBar::NoteBar(scene::PastureControls& scene, NoteAudio& audio, QRect frame, std::optional<int> bottomInset,
                 const NotePasture* pasture)
    : scene_(scene.weak_from_this()), audio_(audio), pasture_(pasture ? *pasture : NotePasture::shared()),
      bottomInset_(bottomInset) {
    setGeometry(frame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);

    glass_ = new NoteGlass(this);
    glass_->setGeometry(rect());
    // The callbacks reach the scene through the weak ticket; the audio and the bar outlive the glass.
    glass_->onPen = [this](std::optional<NoteGlass::Point> p) {
        if (p) {
            if (NoteSounds* sounds = audio_.player()) sounds->pen(p);
        } else if (NoteSounds* sounds = audio_.existing()) {
            sounds->pen(std::nullopt);
        }
    };
    glass_->onGaze = [this](std::optional<NoteGlass::Point> p) {
        if (scene::PastureControls* s = this->scene()) {
            s->writingCursor() = p ? std::optional<scene::float2>(scene::float2{(*p)[0], (*p)[1]}) : std::nullopt;
        }
    };
    glass_->onEdit = [this] { syncEditor(); };
    // Ink is held back while a preview hides the glass or the bar has no parent; resumeDraft()
    // hands over all segments again.
    glass_->onInk = [this](const std::vector<NoteGlass::Segment>& ink) {
        scene::PastureControls* s = this->scene();
        if (s && glassShown() && mounted()) s->draftInk() = ink;
    };

    bar_ = new QWidget(this);
    bar_->setObjectName("noteBar");
    bar_->setAttribute(Qt::WA_StyledBackground);
    bar_->setStyleSheet(barStyle(barRadius_));

    leave_ = makeButton(L("关闭", "Close"), "window-close", &NoteBar::cancelNote);
    undoNote_ = makeButton(L("撤销", "Undo"), "edit-undo", &NoteBar::undoLine);
    clearNote_ = makeButton(L("清空", "Clear"), "edit-clear", &NoteBar::clearLines);
    tryNote_ = makeButton(L("试舔", "Preview"), "media-playback-start", &NoteBar::tryWriting);
    sendNote_ = makeButton(L("传话", "Send"), "mail-send", &NoteBar::deliver);
    speaker_ = makeButton("", "audio-volume-high", &NoteBar::toggleSound);
    tools_ = makeButton(L("更多操作", "More actions"), "view-more", &NoteBar::showTools);
    back_ = makeButton(L("传话", "Write"), "document-edit", &NoteBar::returnToDrawing);
    reminders_ = {makeButton(L("再来一次", "Replay"), "view-refresh", &NoteBar::replay),
                  makeButton(L("喝水", "Water"), "weather-showers", &NoteBar::water),
                  makeButton(L("起身", "Stretch"), "system-run", &NoteBar::stretch)};
    actions_ = {undoNote_, clearNote_, tryNote_, sendNote_};
    updateSpeaker();
}

NoteBar::~NoteBar() = default;

// Needs bar_ to exist, as it becomes the button's parent. The title is also the tooltip and
// accessible name because layoutBar() may reduce the button to its icon.
QToolButton* NoteBar::makeButton(const std::string& title, const char* icon, void (NoteBar::*action)()) {
    auto* button = new QToolButton(bar_);
    button->setText(qs(title));
    button->setToolTip(qs(title));
    button->setAccessibleName(qs(title));
    button->setIcon(QIcon::fromTheme(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Keys belong to the bar: space previews rather than pressing the last button clicked.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, action] { (this->*action)(); });
    return button;
}

scene::PastureControls* NoteBar::scene() const {
    // The scene owns its controls; a bar that outlived its scene finds none.
    return scene_.lock().get();
}

// The order matters: Qt hides a widget when its parent changes, so show() follows setParent(), and
// resumeDraft() comes last because syncEditor() returns early until the bar has a parent.
void NoteBar::mount(QWidget* view) {
    setParent(view);
    setGeometry(view->rect());
    show();
    setFocus(Qt::OtherFocusReason);
    resumeDraft();
}

// Enters drawing mode after mount(), from the tools or a preview, or once a visit is over. A
// running visit is left in place, so coming back from the tools calls no second sheep. The ink is
// copied again because play() may have cleared it.
void NoteBar::resumeDraft() {
    scene::PastureControls* s = scene();
    if (!s) return;
    previewing_ = false;
    showingTools_ = false;
    glass_->show();
    // A friend's visit on its way keeps its turn; the scribe visit comes after it.
    if (!s->visit() && (!s->pendingVisit() || !s->pendingVisit()->from)) {
        s->requestVisit(VisitReason::hello, std::nullopt, std::nullopt, true);
    }
    s->draftInk() = glass_->segments();
    syncEditor();
    layoutBar();
}

// Cutting a preview short empties the running visit first, because resumeDraft() asks for a new
// scribe visit only when none is running. From the tools it merely changes the buttons back.
void NoteBar::returnToDrawing() {
    scene::PastureControls* s = scene();
    if (!s) return;
    // A friend's visit plays on the glass and is left alone.
    if (previewing_ && !ownsPlayback_) return;
    if (previewing_ && ownsPlayback_) {
        s->visit().reset();
        if (!(s->pendingVisit() && s->pendingVisit()->from)) s->pendingVisit().reset();
        ownsPlayback_ = false;
        audio_.stop();
    }
    resumeDraft();
}

// Replaces the writing session with a visit. It needs the glass shown, which rules out starting a
// second preview over the first, and a scribe visit running or waiting.
void NoteBar::play(VisitReason reason, const std::optional<circle::GlassDrawing>& drawing) {
    scene::PastureControls* s = scene();
    if (!glassShown() || !mounted() || !s) return;
    bool scribeRuns = s->visit() && s->visit()->scribe;
    bool scribeWaits = s->pendingVisit() && s->pendingVisit()->scribe;
    if (!scribeRuns && !scribeWaits) return;
    // A visit without a drawing empties the pending slot below, which would drop the friend's
    // visit waiting there.
    if (!drawing && s->pendingVisit() && s->pendingVisit()->from) return;
    glass_->endStroke();
    s->writingCursor().reset();
    previewing_ = true;
    glass_->hide();
    layoutBar();
    // A scribe already at the glass finishes with the drawing in the same visit. Otherwise a new
    // visit is requested; the strokes stay in glass_, so clearing the scene's ink loses nothing.
    if (drawing && scribeRuns) {
        s->visit()->finishNote(s->time(), drawing);
    } else {
        s->visit().reset();
        s->pendingVisit().reset();
        s->draftInk().clear();
        s->requestVisit(reason, std::nullopt, drawing, false);
    }
    ownsPlayback_ = true;
}

void NoteBar::tryWriting() {
    if (std::optional<circle::GlassDrawing> drawing = glass_->draft()) play(VisitReason::hello, drawing);
}

void NoteBar::replay() { play(VisitReason::hello, std::nullopt); }
void NoteBar::water() { play(VisitReason::water, std::nullopt); }
void NoteBar::stretch() { play(VisitReason::stretch, std::nullopt); }

void NoteBar::showTools() {
    showingTools_ = true;
    layoutBar();
}

// Sends to the partner syncEditor() last saw, so the id may be one refresh old. If send() fails,
// the strokes stay and the message remains until the next edit clears it. On success sent()
// precedes a close that leaves the sounds running.
void NoteBar::deliver() {
    if (!partnerID_) return;
    std::optional<circle::GlassDrawing> drawing = glass_->draft();
    if (!drawing) return;
    if (pasture_.send(*drawing, *partnerID_)) {
        audio_.sent();
        close(true, false);
        return;
    }
    glass_->setMessage(L("没能发出，笔迹还在。等朋友重新连上再试。",
                         "Couldn’t send. Your draft is here when your partner reconnects."));
    syncEditor();
}

void NoteBar::toggleSound() {
    audio_.setMuted(!audio_.muted());
    updateSpeaker();
}

// The title doubles as a record of the state last shown, so the frequent calls from syncEditor()
// return early when nothing changed. It names what a click will do, while the icon shows the
// present state.
void NoteBar::updateSpeaker() {
    bool muted = audio_.muted();
    QString title = qs(muted ? L("开启传话音效", "Turn on note sounds") : L("关闭传话音效", "Mute note sounds"));
    if (speaker_->text() == title) return;
    speaker_->setText(title);
    speaker_->setToolTip(title);
    speaker_->setAccessibleName(title);
    speaker_->setIcon(QIcon::fromTheme(muted ? "audio-volume-muted" : "audio-volume-high"));
}

void NoteBar::suspend() {
    glass_->endStroke();
    audio_.stop();
}

// closed_ is set before any other step, so a second or nested call returns at once and onClose
// cannot run twice.
void NoteBar::close(bool sent, bool immediate) {
    if (closed_) return;
    closed_ = true;
    glass_->endStroke();
    if (scene::PastureControls* s = scene()) {
        s->writingCursor().reset();
        if (s->pendingVisit() && (s->pendingVisit()->scribe || (!s->pendingVisit()->from && previewing_))) {
            s->pendingVisit().reset();
        }
        // With settleAfter at 2.3, a scribe visit begun at 10.0 is removed when closed at 12.0
        // (age 2.0) but walks away when closed at 12.5 (age 2.5). An immediate close removes it at
        // any age.
        bool leaves = s->visit() && s->visit()->scribe && !immediate && s->time() - s->visit()->start >= settleAfter;
        if (leaves) {
            // The sheep walks away from the glass; a sent note's ink stays while it goes, with the chime.
            s->visit()->finishNote(s->time(), std::nullopt);
            if (!sent) {
                s->draftInk().clear();
                audio_.stop();
            }
        } else {
            if (s->visit() && (s->visit()->scribe || s->visit()->fromDraft)) s->visit().reset();
            else if (previewing_ && ownsPlayback_) s->visit().reset();
            s->draftInk().clear();
            if (!sent) audio_.stop();
        }
    } else if (!sent) {
        audio_.stop();
    }
    hide();
    // From here Qt no longer deletes the bar together with the view; its holder must.
    setParent(nullptr);
    // Moved to a local so that the callback stays alive even if it destroys the bar, and run last
    // because no member may be touched after that.
    if (auto done = std::move(onClose)) {
        onClose = nullptr;
        done();
    }
}

// Settling runs one frame behind. With 10 segments held at one frame, framed_ becomes 10; at the
// next call the glass stops painting those and paints just the ones added since. Without a waiting
// scribe framed_ is 0, and one call later the glass paints the whole draft.
void NoteBar::advance(double now) {
    scene::PastureControls* s = scene();
    if (!s || closed_) return;
    // The frame before this one drew the ink the glass held then, if it held the draft at all: that much is on
    // screen now.
    if (settleByFrames_) glass_->inkShown(framed_);
    framed_ = sceneHoldsDraft() ? glass_->segments().size() : 0;
    if (!s->visit()) {
        // The friend's visit plays next, and giving up ownership keeps returnToDrawing() from
        // cutting it short. A waiting visit of our own matches neither branch and stays owned.
        if (s->pendingVisit() && s->pendingVisit()->from) {
            ownsPlayback_ = false;
        } else if (!s->pendingVisit()) {
            ownsPlayback_ = false;
            // The friend's visit or the preview has gone: the sheep comes back to wait at the glass.
            resumeDraft();
        }
    }
    if (glassShown() && mounted() && now - lastSync_ > syncInterval) {
        syncEditor();
        lastSync_ = now;
    }
}

bool NoteBar::sceneHoldsDraft() const {
    scene::PastureControls* s = scene();
    return s && s->visit() && s->visit()->scribe && !s->visit()->departing;
}

// Also stores the partner's id that deliver() uses. Nothing is refreshed while the glass is
// hidden, so resumeDraft() shows the glass before calling this. The bar is laid out again when the
// send title, and so its width, changes.
void NoteBar::syncEditor() {
    if (!glassShown() || !mounted()) return;
    bool ink = glass_->hasInk();
    undoNote_->setEnabled(ink);
    clearNote_->setEnabled(ink);
    tryNote_->setEnabled(ink);
    std::optional<NotePasture::Partner> partner = pasture_.partner();
    partnerID_ = partner ? std::optional<std::string>(partner->id) : std::nullopt;
    std::string title;
    if (partner) title = L("传给 {0}", "Send to {0}", partner->name);
    else if (!pasture_.isInPasture()) title = L("先配对", "Pair first");
    else if (pasture_.isInPair()) title = L("等朋友上线", "Waiting for partner");
    else title = L("仅双人牧场", "Pairs only");
    sendNote_->setEnabled(ink && partner);
    // The partner's name is theirs to choose: an ampersand in it is shown, not taken as a shortcut mark.
    QString shown = qs(title).replace('&', QStringLiteral("&&"));
    if (sendNote_->text() != shown) {
        sendNote_->setText(shown);
        sendNote_->setToolTip(qs(title));
        sendNote_->setAccessibleName(qs(title));
        layoutBar();
    }
    updateSpeaker();
}

std::vector<QToolButton*> NoteBar::visibleButtons() const {
    std::vector<QToolButton*> shown{leave_};
    if (previewing_) {
        shown.push_back(back_);
    } else if (showingTools_) {
        shown.push_back(back_);
        shown.insert(shown.end(), reminders_.begin(), reminders_.end());
    } else {
        shown.insert(shown.end(), actions_.begin(), actions_.end());
        shown.push_back(tools_);
    }
    shown.push_back(speaker_);
    return shown;
}

void NoteBar::resizeEvent(QResizeEvent*) {
    glass_->setGeometry(rect());
    layoutBar();
}

// Works in three passes: the width each button wants, one shared shrink factor, then positions. It
// reads the glass's paper, so resizeEvent() resizes the glass first.
void NoteBar::layoutBar() {
    std::vector<QToolButton*> shown = visibleButtons();
    for (QToolButton* button : bar_->findChildren<QToolButton*>()) {
        button->setVisible(std::find(shown.begin(), shown.end(), button) != shown.end());
    }
    const double W = width();
    const double H = height();
    double paperTop = glass_->paper().top();
    // Without a bottom inset the pill sits above the paper: a paper top of 60 gives a height of
    // min(51, 40) = 40 and, below, a top of floor(7.5) = 7.
    double h = bottomInset_ ? 42 : std::min(std::max(std::floor(paperTop - 9), 27.0), 40.0);
    double g = W < 500 ? 2 : 5;
    std::vector<double> widths;
    for (QToolButton* button : shown) {
        bool iconOnly = button == speaker_ || button == tools_ || button == leave_ ||
                        ((button == undoNote_ || button == clearNote_) && W < 630) || (button == tryNote_ && W < 500);
        // A button without a theme icon keeps its title, or it would show nothing.
        if (iconOnly && !button->icon().isNull()) {
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            widths.push_back(button == tryNote_ || W < 500 ? 32 : 35);
        } else {
            button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
            double fitting = button->sizeHint().width() + 12;
            // The cap is meant for an image beside a short title; a title standing in for a missing image (no
            // icon theme) is the button's only sign, and cut at both ends it says nothing.
            const bool titleOnly = button->icon().isNull();
            widths.push_back(titleOnly ? fitting : std::min(fitting, button == sendNote_ ? 145.0 : 110.0));
        }
    }
    double m = bottomInset_ ? 6 : 78;
    double p = W < 500 ? 6 : 12;
    double E = 2 * p + g * static_cast<double>(shown.size() - 1);
    double available = std::max(W - m - 6 - E, 0.0);
    double sum = 0;
    for (double w : widths) sum += w;
    // Buttons shrink together but are never stretched. At W = 320 without an inset, six icons of
    // 32 and a send button of 145 want 337 but get 320 - 78 - 6 - 24 = 212. The factor is about
    // 0.63, giving 20 and 91; rounding down keeps the sum, 211, within the space.
    double factor = sum > 0 ? std::min(available / sum, 1.0) : 1.0;
    double total = 0;
    for (double& w : widths) {
        w = std::floor(factor * w);
        total += w;
    }
    double barWidth = E + total;
    // Centred unless that crosses the left margin: the 235 pixel bar of that example would start
    // at 43 and is moved to 78, ending at 313.
    double x = std::max(m, std::round(W / 2 - barWidth / 2));
    // Measured from the top: just above the bottom inset, or in the strip above the paper.
    double top = bottomInset_ ? H - (*bottomInset_ + 13) - h
                              : std::clamp(std::floor((paperTop - h - 5) * 0.5), 2.0, 12.0);
    bar_->setGeometry(static_cast<int>(x), static_cast<int>(top), static_cast<int>(barWidth), static_cast<int>(h));
    // Restyling is costly, and the layout runs often.
    if (h / 2 != barRadius_) {
        barRadius_ = h / 2;
        bar_->setStyleSheet(barStyle(barRadius_));
    }
    double bx = p;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i]->setGeometry(static_cast<int>(bx), 1, static_cast<int>(widths[i]), static_cast<int>(h - 2));
        bx += widths[i] + g;
    }
    bar_->raise();
}

// The bar's own keys are accepted even when the glass is hidden and they do nothing, so they do
// not travel on to the parent. Dropping KeypadModifier lets number pad digits count as plain ones.
void NoteBar::keyPressEvent(QKeyEvent* event) {
    if (closed_) return QWidget::keyPressEvent(event);
    Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    bool live = glassShown() && mounted();
    if (mods != Qt::NoModifier) {
        if (mods == Qt::ControlModifier && event->key() == Qt::Key_Z) {
            if (live) undoLine();
            event->accept();
            return;
        }
        return QWidget::keyPressEvent(event);
    }
    switch (event->key()) {
    case Qt::Key_1:
        if (live) water();
        break;
    case Qt::Key_2:
        if (live) stretch();
        break;
    case Qt::Key_Space:
        if (live) tryWriting();
        break;
    case Qt::Key_Escape:
        // Escape goes back one mode before it closes the bar. If a friend's visit has taken over
        // from a preview, returnToDrawing() changes nothing and the key is still used up.
        if (!previewing_ && !showingTools_) close(false, false);
        else returnToDrawing();
        break;
    case Qt::Key_W:
        returnToDrawing();
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

} // namespace fernlow::wallpaper
