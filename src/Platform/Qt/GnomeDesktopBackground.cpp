#include "Platform/Qt/GnomeDesktopBackground.h"

#include "Platform/Log.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

namespace fernlow::platform {

namespace {

const QString schema = QStringLiteral("org.gnome.desktop.background");
constexpr int timeoutMs = 2000;

QString gsettings() { return QStandardPaths::findExecutable(QStringLiteral("gsettings")); }

// The tool's output, or none when it could not run or failed.
std::optional<std::string> run(const QStringList& arguments) {
    const QString tool = gsettings();
    if (tool.isEmpty()) return std::nullopt;
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(timeoutMs);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return process.readAllStandardOutput().trimmed().toStdString();
}

std::optional<std::string> read(const char* key) {
    auto printed = run({QStringLiteral("get"), schema, QString::fromLatin1(key)});
    if (!printed) return std::nullopt;
    return GnomeDesktopBackground::parseString(*printed);
}

bool write(const char* key, const std::string& value) {
    return run({QStringLiteral("set"), schema, QString::fromLatin1(key),
                QString::fromStdString(GnomeDesktopBackground::quoted(value))})
        .has_value();
}

} // namespace

bool GnomeDesktopBackground::runs() {
    const QString desktops = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    bool gnomeLike = false;
    for (const QString& name : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString lower = name.toLower();
        if (lower == QLatin1String("gnome") || lower == QLatin1String("unity") || lower == QLatin1String("budgie"))
            gnomeLike = true;
    }
    return gnomeLike && run({QStringLiteral("get"), schema, QStringLiteral("picture-uri")}).has_value();
}

bool GnomeDesktopBackground::isAvailable() const { return !gsettings().isEmpty(); }

std::optional<DesktopBackground::Picture> GnomeDesktopBackground::current(std::uint32_t) const {
    auto uri = read("picture-uri");
    if (!uri) return std::nullopt;
    Picture picture{*uri, read("picture-uri-dark"), read("picture-options"), read("primary-color")};
    if (picture.darkUri && picture.darkUri->empty()) picture.darkUri.reset();
    return picture;
}

bool GnomeDesktopBackground::set(std::uint32_t, const Picture& picture) {
    // The dark variant follows the light one unless the picture keeps its own, so the meadow shows in both styles.
    bool written = write("picture-uri", picture.uri);
    written = written && write("picture-uri-dark", picture.darkUri.value_or(picture.uri));
    if (written && picture.placement) written = write("picture-options", *picture.placement);
    if (written && picture.fill) written = write("primary-color", *picture.fill);
    if (!written) logWarning("wallpaper", "GNOME did not take the desktop background");
    return written;
}

std::optional<std::string> GnomeDesktopBackground::parseString(std::string_view printed) {
    if (printed.size() < 2) return std::nullopt;
    const char quote = printed.front();
    if ((quote != '\'' && quote != '"') || printed.back() != quote) return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i + 1 < printed.size(); ++i) {
        char c = printed[i];
        if (c == '\\') {
            if (i + 2 >= printed.size()) return std::nullopt;
            c = printed[++i];
            switch (c) {
            case 'n': c = '\n'; break;
            case 't': c = '\t'; break;
            default: break;
            }
        } else if (c == quote) {
            return std::nullopt;
        }
        text.push_back(c);
    }
    return text;
}

std::string GnomeDesktopBackground::quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

std::unique_ptr<DesktopBackground> DesktopBackground::system() {
    if (GnomeDesktopBackground::runs()) return std::make_unique<GnomeDesktopBackground>();
    return std::make_unique<MemoryDesktopBackground>(false);
}

} // namespace fernlow::platform
