/*
 * Reports reduced motion as the opposite of GNOME's enable-animations key. The constructor starts
 * one gsettings get, and watch() adds a gsettings monitor that keeps running and prints later
 * changes. Both outputs pass through reducedBy() into take(), which alone updates the stored value
 * and calls the change handler.
 */
#include "Platform/Qt/GnomeReduceMotionSource.h"

#include "Platform/Qt/ChildLifetime.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

namespace fernlow::platform {

namespace {

const QString schema = QStringLiteral("org.gnome.desktop.interface");
const QString key = QStringLiteral("enable-animations");
constexpr int readTimeoutMs = 2000;
// A monitor line longer than this is no line of the key's.
constexpr qint64 maxLineBytes = 256;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Signals are cut before the kill, so that the resulting finish does not reach a source that is
// being destroyed.
void stop(QProcess& process) {
    process.disconnect();
    process.kill();
    process.waitForFinished(readTimeoutMs);
}

} // namespace

GnomeReduceMotionSource::GnomeReduceMotionSource(QString program)
    : program_(program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("gsettings")) : std::move(program)) {
    // With no tool no answer can come, so the source counts as answered at once.
    if (program_.isEmpty()) {
        answered_ = true;
        return;
    }
    reader_ = std::make_unique<QProcess>();
    QProcess* process = reader_.get();
    QObject::connect(process, &QProcess::finished, process, [this, process](int code, QProcess::ExitStatus status) {
        std::optional<bool> value;
        if (status == QProcess::NormalExit && code == 0)
            value = reducedBy(process->readAllStandardOutput().left(maxLineBytes).toStdString());
        take(value);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) take(std::nullopt);
    });
    // A tool that hangs is given up on, without anyone waiting for it.
    QTimer::singleShot(readTimeoutMs, process, [process] { process->kill(); });
    diesWithProgram(*process);
    process->start(program_, {QStringLiteral("get"), schema, key});
}

GnomeReduceMotionSource::~GnomeReduceMotionSource() {
    if (reader_) stop(*reader_);
    if (monitor_) stop(*monitor_);
}

// Accepts both printed forms: get prints "false" and monitor prints "enable-animations: false",
// and each gives true, since animations off means motion reduced. Other text gives no value.
std::optional<bool> GnomeReduceMotionSource::reducedBy(std::string_view printed) {
    std::string_view value = trimmed(printed);
    const std::string_view prefix = "enable-animations:";
    if (value.starts_with(prefix)) value = trimmed(value.substr(prefix.size()));
    if (value == "false") return true;
    if (value == "true") return false;
    return std::nullopt;
}

// An empty value marks the source as answered but leaves the stored value alone. The handler is
// called only when the value really differs from the one before, so a monitor line repeating what
// get found stays silent.
void GnomeReduceMotionSource::take(std::optional<bool> reduced) {
    const bool first = !answered_;
    answered_ = true;
    if (!reduced || (*reduced == reduced_.load() && !first)) return;
    const bool before = reduced_.exchange(*reduced);
    if (before != *reduced && changed_) changed_();
}

// A second call replaces the handler and keeps the monitor already running. A change taken before
// the handler was set is not reported again.
void GnomeReduceMotionSource::watch(std::function<void()> changed) {
    changed_ = std::move(changed);
    if (monitor_ || program_.isEmpty()) return;
    monitor_ = std::make_unique<QProcess>();
    monitor_->setProcessChannelMode(QProcess::SeparateChannels);
    QProcess* process = monitor_.get();
    // A line that has only partly arrived stays buffered until its newline comes.
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [this, process] {
        while (process->canReadLine()) take(reducedBy(process->readLine(maxLineBytes).toStdString()));
        // What is no line within the bound is dropped, so a tool gone wrong cannot fill the memory.
        if (process->bytesAvailable() > maxLineBytes) process->readAll();
    });
    diesWithProgram(*process);
    process->start(program_, {QStringLiteral("monitor"), schema, key});
}

} // namespace fernlow::platform
