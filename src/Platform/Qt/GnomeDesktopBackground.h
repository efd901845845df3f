#pragma once

#include "Platform/DesktopBackground.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QProcess;
class QTimer;

namespace fernlow::platform {

// GNOME's background, kept in org.gnome.desktop.background and read and written through gsettings (its full path,
// fixed arguments, no shell). GNOME shows one picture on every screen, so every display reads and sets the same one.
//
// The main thread never waits for gsettings: its runs go one after the other, each watched through QProcess's
// signals and ended after two seconds. The picture is read once at creation and kept; a set replaces the kept
// picture at once and its four writes go out in the background, where a newer set replaces an older one not yet
// started (the latest wins). Needs a Qt event loop on the thread that makes it.
class GnomeDesktopBackground final : public DesktopBackground {
public:
    // Whether the running desktop takes its background from GNOME's settings and has gsettings; runs nothing.
    static bool runs();
    // The gsettings program on the PATH; empty when there is none.
    static QString tool();

    explicit GnomeDesktopBackground(QString program = tool());
    // Writes still waiting go out before it goes, waiting for them: at quit the user's picture must get back.
    ~GnomeDesktopBackground() override;
    GnomeDesktopBackground(const GnomeDesktopBackground&) = delete;
    GnomeDesktopBackground& operator=(const GnomeDesktopBackground&) = delete;

    bool isAvailable() const override;
    std::optional<Picture> current(std::uint32_t display) const override;
    bool set(std::uint32_t display, const Picture& picture) override;
    bool isReady() const override { return ready_; }

    // Whether a gsettings run is under way or waiting.
    bool busy() const;

    // gsettings prints and takes strings in GVariant's text form: quoted, with backslash escapes.
    static std::optional<std::string> parseString(std::string_view printed);
    static std::string quoted(std::string_view text);

    // A run is ended after this many milliseconds.
    static constexpr int timeoutMs = 2000;

private:
    struct Run {
        QStringList arguments;
        // The printed output, none when the run failed.
        std::function<void(std::optional<std::string>)> done;
        // One of the writes of a set: a newer set drops it while it waits.
        bool write = false;
    };

    void read();
    void enqueue(Run run);
    void startNext();
    void finished(std::optional<std::string> output);

    QString program_;
    std::deque<Run> runs_;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QTimer> timeout_;
    std::optional<Run> running_;
    std::optional<Picture> picture_;
    bool ready_ = false;
};

} // namespace fernlow::platform
