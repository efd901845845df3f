#include "Platform/Qt/GnomeReduceMotionSource.h"

#include "Platform/Qt/ChildLifetime.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace fernlow::platform {

namespace {

const QString schema = QStringLiteral("org.gnome.desktop.interface");
const QString key = QStringLiteral("enable-animations");
constexpr int readTimeoutMs = 2000;

// The tool's full path, so that no shell and no working-folder lookup is involved; empty when it is not installed.
QString gsettings() { return QStandardPaths::findExecutable(QStringLiteral("gsettings")); }

} // namespace

GnomeReduceMotionSource::GnomeReduceMotionSource() = default;

GnomeReduceMotionSource::~GnomeReduceMotionSource() {
    if (monitor) {
        monitor->disconnect();
        monitor->kill();
        monitor->waitForFinished(readTimeoutMs);
    }
}

bool GnomeReduceMotionSource::reduced() const {
    const QString tool = gsettings();
    if (tool.isEmpty()) return false;
    QProcess process;
    diesWithProgram(process);
    process.start(tool, {QStringLiteral("get"), schema, key});
    if (!process.waitForFinished(readTimeoutMs)) {
        process.kill();
        process.waitForFinished(readTimeoutMs);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return false;
    return process.readAllStandardOutput().trimmed() == "false";
}

void GnomeReduceMotionSource::watch(std::function<void()> changed) {
    if (monitor) return;
    const QString tool = gsettings();
    if (tool.isEmpty()) return;
    monitor = std::make_unique<QProcess>();
    monitor->setProcessChannelMode(QProcess::SeparateChannels);
    QProcess* process = monitor.get();
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, changed = std::move(changed)] {
        // Each line announces a new value; reading it again through reduced() keeps one parser.
        process->readAllStandardOutput();
        changed();
    });
    diesWithProgram(*process);
    process->start(tool, {QStringLiteral("monitor"), schema, key});
}

} // namespace fernlow::platform
