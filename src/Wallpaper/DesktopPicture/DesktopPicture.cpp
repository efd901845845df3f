#include "Wallpaper/DesktopPicture/DesktopPicture.h"

#include "Platform/Paths.h"
#include "Render/Bake/PlateCache.h"

#include <QImage>
#include <QString>
#include <QUrl>

#include <atomic>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace fernlow::wallpaper {

namespace {

using Picture = platform::DesktopBackground::Picture;
using Dictionary = platform::DefaultsValue::Dictionary;

// A picture's file path from its URI, lexically normalised; none for what is not a local file.
std::optional<std::filesystem::path> localPath(const std::string& uri) {
    const QUrl url(QString::fromStdString(uri));
    if (url.isValid() && url.isLocalFile()) {
        return std::filesystem::path(url.toLocalFile().toStdString()).lexically_normal();
    }
    // Some desktops store a plain path.
    if (!uri.empty() && uri.front() == '/') return std::filesystem::path(uri).lexically_normal();
    return std::nullopt;
}

bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

std::string fileUri(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded).toStdString();
}

} // namespace

DesktopPicture::DesktopPicture(platform::Defaults& defaults, platform::DesktopBackground& background)
    : d_(defaults), background_(background) {
    // A desktop read without waiting knows its picture a moment later; what was asked meanwhile is done then, so
    // that the user's own picture is remembered before a still replaces it.
    background_.onReady = [this] {
        const std::optional<Waiting> waiting = std::exchange(waiting_, std::nullopt);
        if (waiting == Waiting::apply) apply();
        if (waiting == Waiting::restore) restore();
    };
}

DesktopPicture::~DesktopPicture() { background_.onReady = nullptr; }

bool DesktopPicture::isEnabled(const platform::Defaults& defaults) {
    return defaults.boolean(followKey).value_or(false);
}

void DesktopPicture::setEnabled(bool enabled) {
    d_.set(followKey, enabled);
    if (enabled) {
        apply();
    } else {
        restore();
    }
}

void DesktopPicture::show(const std::filesystem::path& still, std::uint32_t display) {
    stills_[display] = still;
    apply();
}

void DesktopPicture::forget(std::uint32_t display) { stills_.erase(display); }

std::string DesktopPicture::originalKey(std::uint32_t display) {
    return originalKeyPrefix + std::to_string(display);
}

void DesktopPicture::apply() {
    if (!enabled() || !background_.isAvailable()) return;
    if (!background_.isReady()) {
        waiting_ = Waiting::apply;
        return;
    }
    const std::filesystem::path stillsFolder = folder().lexically_normal();
    for (const auto& [display, still] : stills_) {
        const std::filesystem::path stillPath = still.lexically_normal();
        std::optional<Picture> current = background_.current(display);
        std::optional<std::filesystem::path> currentPath = current ? localPath(current->uri) : std::nullopt;
        if (currentPath && *currentPath == stillPath) continue;
        // Only the user's own picture is remembered, and only the first one: a still showing from an earlier run
        // must never stand in for it.
        if (current && !(currentPath && isInside(*currentPath, stillsFolder)) && !original(display)) {
            Dictionary remembered{{"url", current->uri}};
            if (current->darkUri) remembered.emplace("dark", *current->darkUri);
            if (current->placement) remembered.emplace("scaling", *current->placement);
            if (current->fill) remembered.emplace("fill", *current->fill);
            d_.set(originalKey(display), std::move(remembered));
        }
        // Filled proportionally, cropped where the screen's shape differs: the desktop's "zoom".
        (void)background_.set(display, Picture{fileUri(still), std::nullopt, std::string("zoom"), std::nullopt});
    }
}

void DesktopPicture::restore() {
    if (!background_.isReady()) {
        waiting_ = Waiting::restore;
        return;
    }
    for (const std::string& key : d_.keys()) {
        if (key.rfind(originalKeyPrefix, 0) != 0) continue;
        const std::string number = key.substr(std::char_traits<char>::length(originalKeyPrefix));
        std::uint32_t display = 0;
        try {
            std::size_t used = 0;
            const unsigned long parsed = std::stoul(number, &used);
            if (used != number.size() || parsed > 0xffffffffUL) continue;
            display = static_cast<std::uint32_t>(parsed);
        } catch (const std::exception&) {
            continue;
        }
        if (auto remembered = original(display)) {
            std::optional<Picture> current = background_.current(display);
            std::optional<std::filesystem::path> currentPath = current ? localPath(current->uri) : std::nullopt;
            if (currentPath && isInside(*currentPath, folder().lexically_normal())) {
                (void)background_.set(display, *remembered);
            }
        }
        d_.remove(key);
    }
}

std::optional<Picture> DesktopPicture::original(std::uint32_t display) const {
    auto remembered = d_.dictionary(originalKey(display));
    if (!remembered) return std::nullopt;
    auto text = [&](const char* entry) -> std::optional<std::string> {
        auto found = remembered->find(entry);
        if (found == remembered->end() || !found->second.is<std::string>()) return std::nullopt;
        return *found->second.get<std::string>();
    };
    auto uri = text("url");
    if (!uri || !QUrl(QString::fromStdString(*uri)).isValid() || uri->empty()) return std::nullopt;
    return Picture{*uri, text("dark"), text("scaling"), text("fill")};
}

std::filesystem::path DesktopPicture::folder() {
    // Beside the program's own data folder, where the desktop's settings can point for good.
    return platform::Paths::data().parent_path() / "Wendle" / "Desktop";
}

std::filesystem::path DesktopPicture::stillURL(const scene::Theme& theme, int width, int height) {
    return folder() / (theme.id + "-v" + std::to_string(render::PlateCache::version) + "-" + std::to_string(width) +
                       "x" + std::to_string(height) + ".jpg");
}

bool DesktopPicture::writeStill(std::span<const std::uint8_t> bgra, int width, int height,
                                const std::filesystem::path& to) {
    if (width <= 0 || height <= 0 || bgra.size() < static_cast<std::size_t>(width) * height * 4) return false;
    std::error_code error;
    std::filesystem::create_directories(to.parent_path(), error);
    const std::string name = to.filename().string();
    const std::string head = name.substr(0, name.find('-'));
    const std::string tail = name.substr(name.rfind('-') + 1);
    for (const auto& entry : std::filesystem::directory_iterator(to.parent_path(), error)) {
        const std::string other = entry.path().filename().string();
        if (other == name || other.size() < head.size() + tail.size() + 2) continue;
        if (other.rfind(head + "-", 0) == 0 && other.ends_with("-" + tail)) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
    // Little-endian 32-bit pixels with the last byte unused are exactly memory-order blue, green, red, unused.
    const QImage image(bgra.data(), width, height, width * 4, QImage::Format_RGB32);
    // Written aside and renamed, so that a still found on disk is always whole. Two screens of one size make the
    // same still, and each host encodes on its own queue: every writer has a part file of its own, and the last
    // rename wins with a whole picture.
    static std::atomic<unsigned> writers{0};
    std::filesystem::path part = to;
    part += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(writers.fetch_add(1) + 1);
    if (!image.save(QString::fromStdString(part.string()), "JPEG", jpegQuality)) {
        std::filesystem::remove(part, error);
        return false;
    }
    std::filesystem::rename(part, to, error);
    if (error) {
        std::filesystem::remove(part, error);
        return false;
    }
    return true;
}

} // namespace fernlow::wallpaper
