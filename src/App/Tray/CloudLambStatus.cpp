/*
 * Decides which picture and tooltip the tray icon carries: the base expression, a brief reaction
 * over it, a preview, or the chevron while friends are open. Expressions pass through show(),
 * which skips the redraw when showing_ already matches. The chevron and the drawn tour frames set
 * the icon directly, so callers reset showing_ to force the next draw. The recovery_ timer ends a
 * reaction and preview_ steps through a tour; a change of base or of the friends' visibility
 * cancels both.
 */
#include "App/Tray/CloudLambStatus.h"

#include "App/Tray/CloudLambPainter.h"
#include "Platform/Base64.h"
#include "Platform/Files.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "SceneBase/Motion.h"
#include "SceneBase/Text.h"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <nlohmann/json.hpp>

namespace fernlow::app {

// Allocated once and not deleted, so no destructor touches its icons at exit, when the
// QApplication may already be gone.
CloudLambStatus& CloudLambStatus::shared() {
    static CloudLambStatus* status = new CloudLambStatus();
    return *status;
}

// A call made while friends are open, or without an icon, is dropped rather than queued; base_
// keeps the state, and setFriendsVisible(false) or attach() draws it later.
void CloudLambStatus::show(CloudLamb expression) {
    if (showingFriends_ || !icon_) return;
    if (showing_ && *showing_ == expression) return;
    icon_->setIcon(expression == CloudLamb::idle && restingIcon_ ? *restingIcon_ : CloudLambPainter::icon(expression));
    showing_ = expression;
}

void CloudLambStatus::setRestingIcon(std::optional<QIcon> icon) {
    restingIcon_ = std::move(icon);
    // Redrawn at once when the lamb rests; otherwise the next return to rest shows it.
    if (showing_ == CloudLamb::idle && !isPreviewing()) {
        // Without the reset, show() would find idle already showing and keep the old picture.
        showing_.reset();
        show(CloudLamb::idle);
    }
}

void CloudLambStatus::notifyPreview() {
    // Walks a copy, so an observer may add or remove observers while it is being told.
    const auto observers = previewObservers;
    for (const auto& observer : observers) {
        if (observer) observer();
    }
}

void CloudLambStatus::setToolTip(const std::string& text) {
    if (!icon_) return;
    QString tip = QString::fromStdString(text);
    if (icon_->toolTip() != tip) icon_->setToolTip(tip);
}

// The id is cleared before the cancel, so a second call finds noTimer and does nothing.
void CloudLambStatus::cancelRecovery() {
    if (recovery_ != platform::RunLoop::noTimer)
        platform::RunLoop::main().cancel(std::exchange(recovery_, platform::RunLoop::noTimer));
}

// Clears both values that isPreviewing() reads before telling the observers, who are told even if
// no preview was running. It does not redraw the tray icon; the caller does that next.
void CloudLambStatus::cancelPreview() {
    if (preview_ != platform::RunLoop::noTimer)
        platform::RunLoop::main().cancel(std::exchange(preview_, platform::RunLoop::noTimer));
    previewing_ = false;
    previewImage_.reset();
    notifyPreview();
}

void CloudLambStatus::attach(QSystemTrayIcon* icon) {
    icon_ = icon;
    showing_.reset();
    show(base_);
}

void CloudLambStatus::update(CloudLamb base, const std::string& description) {
    description_ = description;
    // Only a changed base interrupts a preview or reaction; repeating the same base just refreshes
    // the description.
    if (base != base_) {
        cancelPreview();
        showing_.reset();
        cancelRecovery();
        base_ = base;
        show(base_);
    }
    if (!showingFriends_ && !isPreviewing()) setToolTip(description_);
}

// Reactions yield to the chevron, to previews and to any base but idle. A second touch cancels the
// pending return first, so two happy touches 0.5 s apart end 0.68 s after the second.
void CloudLambStatus::react(CloudLamb expression) {
    if (showingFriends_ || isPreviewing() || base_ != CloudLamb::idle) return;
    if (expression != CloudLamb::happy && expression != CloudLamb::wink) return;
    if (scene::Motion::reduced()) return;
    cancelRecovery();
    show(expression);
    double seconds = expression == CloudLamb::happy ? happySeconds : winkSeconds;
    // The status lives for the process, so the timer may refer to it directly.
    recovery_ = platform::RunLoop::main().after(seconds, [this] {
        // This timer has fired, so its id is dropped before anything can try to cancel it.
        recovery_ = platform::RunLoop::noTimer;
        show(base_);
    });
}

void CloudLambStatus::setFriendsVisible(bool visible) {
    if (visible == showingFriends_ || !icon_) return;
    // Set before the drawing below, because show() refuses to draw while this flag is true.
    showingFriends_ = visible;
    cancelPreview();
    cancelRecovery();
    showing_.reset();
    if (!visible) {
        show(base_);
        setToolTip(description_);
    } else {
        icon_->setIcon(CloudLambPainter::chevronIcon());
        setToolTip(scene::L("关闭", "Close") + " · " + scene::L("朋友", "Friends"));
    }
}

void CloudLambStatus::previewExpressions(std::optional<CloudLamb> expression) {
    if (showingFriends_) return;
    cancelRecovery();
    cancelPreview();
    std::shared_ptr<const std::vector<Frame>> tour;
    if (expression) {
        const auto index = std::find(allCloudLambs.begin(), allCloudLambs.end(), *expression) - allCloudLambs.begin();
        // A single expression becomes a tour of one frame whose pose is its index: wink is at
        // index 3, so it plays pose 3 for 2000 ms.
        tour = std::make_shared<const std::vector<Frame>>(
            std::vector<Frame>{Frame{previewMilliseconds, static_cast<std::int64_t>(index), {}, {}}});
    } else {
        // The tour is a copy shared by the timers, so setFrames() cannot change it in mid-play.
        tour = std::make_shared<const std::vector<Frame>>(frames());
    }
    setToolTip(scene::L("云朵小羊 · 预览", "Cloud Lamb · Preview"));
    previewing_ = true;
    playFrame(0, std::move(tour));
}

// Shows one frame and schedules the next, until the index passes the end and the resting state
// comes back. An empty tour ends this way on its first call.
void CloudLambStatus::playFrame(std::size_t index, std::shared_ptr<const std::vector<Frame>> tour) {
    preview_ = platform::RunLoop::noTimer;
    if (!previewing_) return;
    if (index >= tour->size()) {
        previewing_ = false;
        previewImage_.reset();
        notifyPreview();
        showing_.reset();
        show(base_);
        setToolTip(description_);
        return;
    }
    const Frame& frame = (*tour)[index];
    // Poses 0 to 5 index allCloudLambs; any other value, such as -1, marks a drawn frame. Under
    // reduced motion a drawn frame is not shown, but its duration still passes.
    if (frame.pose >= 0 && frame.pose < static_cast<std::int64_t>(allCloudLambs.size())) {
        showing_.reset();
        show(allCloudLambs[static_cast<std::size_t>(frame.pose)]);
    } else if (!scene::Motion::reduced() && icon_) {
        // A drawn frame needs both of its renderings; with either missing the lamb keeps its picture.
        QImage normal;
        QImage retina;
        if (!frame.normal.empty() && !frame.retina.empty() &&
            normal.loadFromData(frame.normal.data(), static_cast<int>(frame.normal.size())) &&
            retina.loadFromData(frame.retina.data(), static_cast<int>(frame.retina.size()))) {
            QIcon drawn;
            drawn.addPixmap(QPixmap::fromImage(normal));
            drawn.addPixmap(QPixmap::fromImage(retina));
            icon_->setIcon(drawn);
        }
    }
    // Read back from the tray icon, so the observers get what is really shown, even when a drawn
    // frame was skipped.
    previewImage_ = icon_ ? std::optional<QIcon>(icon_->icon()) : std::nullopt;
    notifyPreview();
    // The status lives for the process, so the timer may refer to it directly.
    preview_ = platform::RunLoop::main().after(static_cast<double>(frame.duration) / 1000.0,
                                               [this, index, tour] { playFrame(index + 1, tour); });
}

const std::vector<CloudLambStatus::Frame>& CloudLambStatus::frames() {
    if (!frames_) {
        const std::filesystem::path file = platform::Paths::resources() / "CloudLambTour.json";
        auto text = platform::Files::readText(file, 4 * 1024 * 1024);
        std::optional<std::vector<Frame>> decoded = text ? decodeFrames(text.value()) : std::nullopt;
        if (!decoded) platform::logInfo("app", "The lamb's tour could not be read from " + file.string());
        // A failure is stored as an empty tour, so the file is neither read nor logged again on
        // later calls.
        frames_ = decoded.value_or(std::vector<Frame>{});
    }
    return *frames_;
}

// One bad entry rejects the whole tour, so a partly decoded one is never returned.
std::optional<std::vector<CloudLambStatus::Frame>> CloudLambStatus::decodeFrames(std::string_view json) {
    nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    // Parsing without exceptions gives a discarded value for malformed text, which fails this test
    // too.
    if (!root.is_array()) return std::nullopt;
    std::vector<Frame> frames;
    for (const nlohmann::json& item : root) {
        if (!item.is_object()) return std::nullopt;
        auto duration = item.find("duration");
        auto pose = item.find("pose");
        // A negative or fractional duration is refused, while a pose may be negative.
        if (duration == item.end() || !duration->is_number_unsigned() || pose == item.end() ||
            !pose->is_number_integer()) {
            return std::nullopt;
        }
        Frame frame{duration->get<std::uint64_t>(), pose->get<std::int64_t>(), {}, {}};
        for (auto [key, into] : {std::pair{"normal", &frame.normal}, std::pair{"retina", &frame.retina}}) {
            auto found = item.find(key);
            // A missing bitmap is allowed and stays empty; playFrame() then leaves the icon as it
            // was.
            if (found == item.end()) continue;
            if (!found->is_string()) return std::nullopt;
            auto bytes = platform::Base64::decode(found->get<std::string>());
            if (!bytes) return std::nullopt;
            *into = std::move(*bytes);
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

} // namespace fernlow::app
