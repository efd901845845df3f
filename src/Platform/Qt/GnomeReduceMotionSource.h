#pragma once

#include "Platform/ReduceMotionSource.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

class QProcess;

namespace fernlow::platform {

// The desktop's reduce-motion preference where GNOME's settings hold it: org.gnome.desktop.interface
// enable-animations, false meaning reduce motion. Read and followed through the gsettings tool without ever waiting
// for it: the value is read once in the background as the source is made, and then kept from the lines of
// "gsettings monitor". Until the first answer, and where the tool or the key is missing, motion is not reduced.
// Made, watched and ended on the main thread; reduced() may be asked from any thread.
class GnomeReduceMotionSource final : public ReduceMotionSource {
public:
    // `program` is the gsettings tool; the one on the PATH unless given.
    explicit GnomeReduceMotionSource(QString program = {});
    ~GnomeReduceMotionSource() override;
    GnomeReduceMotionSource(const GnomeReduceMotionSource&) = delete;
    GnomeReduceMotionSource& operator=(const GnomeReduceMotionSource&) = delete;

    bool reduced() const override { return reduced_.load(); }
    // Runs "gsettings monitor" for the key while the source lives; the first answer of the read tells too.
    void watch(std::function<void()> changed) override;
    // Whether the first read has answered (or failed).
    bool answered() const { return answered_; }

    // What gsettings prints for the key, by get ("false") or by monitor ("enable-animations: false"); none for
    // anything else.
    static std::optional<bool> reducedBy(std::string_view printed);

private:
    void take(std::optional<bool> reduced);

    QString program_;
    std::unique_ptr<QProcess> reader_;
    std::unique_ptr<QProcess> monitor_;
    std::function<void()> changed_;
    std::atomic<bool> reduced_{false};
    bool answered_ = false;
};

} // namespace fernlow::platform
