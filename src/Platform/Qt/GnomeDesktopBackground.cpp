/*
 * Keeps a copy of the desktop's picture and brings it in step with GNOME through a queue of
 * gsettings runs, one process at a time. read() and set() fill the queue, startNext() launches the
 * front run, and finished() hands the output to that run's callback and schedules the next.
 * current() answers from the copy without starting anything. A failed run reaches its callback as
 * an empty optional, whether the tool was missing, exited with an error or was killed by the
 * timer.
 */
#include "Platform/Qt/GnomeDesktopBackground.h"

#include "Platform/Log.h"
#include "Platform/Qt/ChildLifetime.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace fernlow::platform {

namespace {

const QString schema = QStringLiteral("org.gnome.desktop.background");

QStringList getting(const char* key) { return {QStringLiteral("get"), schema, QString::fromLatin1(key)}; }

QStringList setting(const char* key, const std::string& value) {
    return {QStringLiteral("set"), schema, QString::fromLatin1(key),
            QString::fromStdString(GnomeDesktopBackground::quoted(value))};
}

std::optional<std::string> parsed(const std::optional<std::string>& printed) {
    if (!printed) return std::nullopt;
    return GnomeDesktopBackground::parseString(*printed);
}

} // namespace

QString GnomeDesktopBackground::tool() { return QStandardPaths::findExecutable(QStringLiteral("gsettings")); }

// XDG_CURRENT_DESKTOP is a colon-separated list, so "ubuntu:GNOME" is split and matches on its
// second name, whatever the letter case.
bool GnomeDesktopBackground::runs() {
    const QString desktops = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    bool gnomeLike = false;
    for (const QString& name : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString lower = name.toLower();
        if (lower == QLatin1String("gnome") || lower == QLatin1String("unity") || lower == QLatin1String("budgie"))
            gnomeLike = true;
    }
    return gnomeLike && !tool().isEmpty();
}

GnomeDesktopBackground::GnomeDesktopBackground(QString program) : program_(std::move(program)) { read(); }

GnomeDesktopBackground::~GnomeDesktopBackground() {
    // Only writes matter now; each is given its two seconds.
    std::deque<Run> left;
    for (Run& run : runs_)
        if (run.write) left.push_back(std::move(run));
    runs_.clear();
    if (process_) {
        // Disconnected first, so that a finish during the wait does not run callbacks on an object
        // being destroyed.
        process_->disconnect();
        if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(timeoutMs)) process_->kill();
        process_->waitForFinished(timeoutMs);
    }
    for (const Run& run : left) {
        QProcess process;
        process.start(program_, run.arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(timeoutMs);
        }
    }
}

bool GnomeDesktopBackground::isAvailable() const { return !program_.isEmpty(); }

bool GnomeDesktopBackground::busy() const { return running_.has_value() || !runs_.empty(); }

std::optional<DesktopBackground::Picture> GnomeDesktopBackground::current(std::uint32_t) const { return picture_; }

void GnomeDesktopBackground::read() {
    // The four keys one after the other; the picture is known once the last has answered.
    auto picture = std::make_shared<Picture>();
    // Stays false when picture-uri fails or cannot be parsed; the whole picture then counts as
    // unknown, while the other three keys may fail singly.
    auto known = std::make_shared<bool>(false);
    enqueue({getting("picture-uri"), [picture, known](std::optional<std::string> out) {
                 if (auto uri = parsed(out)) {
                     picture->uri = *uri;
                     *known = true;
                 }
             }});
    enqueue({getting("picture-uri-dark"), [picture](std::optional<std::string> out) {
                 picture->darkUri = parsed(out);
                 if (picture->darkUri && picture->darkUri->empty()) picture->darkUri.reset();
             }});
    enqueue({getting("picture-options"), [picture](std::optional<std::string> out) { picture->placement = parsed(out); }});
    // Runs go in order, so the writes of a set made after this read began still wait behind it
    // here, and finding one in runs_ means picture_ already holds the newer picture. With no
    // program all four reads fail inside the constructor, which leaves ready_ true when it
    // returns.
    enqueue({getting("primary-color"), [this, picture, known](std::optional<std::string> out) {
                 picture->fill = parsed(out);
                 // A set made meanwhile is newer than what was read.
                 if (std::none_of(runs_.begin(), runs_.end(), [](const Run& r) { return r.write; }))
                     picture_ = *known ? std::optional<Picture>(*picture) : std::nullopt;
                 if (!ready_) {
                     ready_ = true;
                     if (onReady) onReady();
                 }
             }});
}

// True means the writes were queued, not that GNOME took them. A write already running is not
// dropped; it ends before the new ones start.
bool GnomeDesktopBackground::set(std::uint32_t, const Picture& picture) {
    if (program_.isEmpty()) return false;
    // The latest wins: the writes of an older set that have not started yet are dropped.
    std::erase_if(runs_, [](const Run& run) { return run.write; });
    picture_ = picture;
    if (!picture_->darkUri) picture_->darkUri = picture.uri;
    auto failed = std::make_shared<bool>(false);
    auto check = [failed](std::optional<std::string> out) {
        if (!out) *failed = true;
    };
    // The dark variant follows the light one unless the picture keeps its own, so the meadow shows in both styles.
    std::vector<QStringList> writes{setting("picture-uri", picture.uri),
                                    setting("picture-uri-dark", picture.darkUri.value_or(picture.uri))};
    if (picture.placement) writes.push_back(setting("picture-options", *picture.placement));
    if (picture.fill) writes.push_back(setting("primary-color", *picture.fill));
    for (std::size_t i = 0; i < writes.size(); ++i) {
        // A picture with a placement but no fill makes three writes, so the one at index 2 is the
        // last. Only that one acts on the shared flag, so several failures lead to one new read;
        // if a newer set drops it, the check passes to that set's own last write.
        const bool last = i + 1 == writes.size();
        enqueue({writes[i],
                 [this, failed, check, last](std::optional<std::string> out) {
                     check(out);
                     if (!last || !*failed) return;
                     logWarning("wallpaper", "GNOME did not take the desktop background");
                     // What the desktop shows now is read again, so that the next apply knows.
                     read();
                 },
                 true});
    }
    return true;
}

void GnomeDesktopBackground::enqueue(Run run) {
    runs_.push_back(std::move(run));
    if (!running_) startNext();
}

void GnomeDesktopBackground::startNext() {
    if (running_ || runs_.empty()) return;
    if (program_.isEmpty()) {
        // Nothing can run: every run fails, at once.
        std::deque<Run> failing = std::exchange(runs_, {});
        // runs_ was emptied beforehand, so a callback that enqueues does not change the deque
        // being walked.
        for (Run& run : failing)
            if (run.done) run.done(std::nullopt);
        return;
    }
    running_ = std::move(runs_.front());
    runs_.pop_front();
    if (!process_) {
        process_ = std::make_unique<QProcess>();
        diesWithProgram(*process_);
        timeout_ = std::make_unique<QTimer>();
        timeout_->setSingleShot(true);
        // The kill makes the process report a crash exit, so a timed-out run reaches the finished
        // handler below as a failure.
        QObject::connect(timeout_.get(), &QTimer::timeout, process_.get(), [this] { process_->kill(); });
        QObject::connect(process_.get(), &QProcess::finished, process_.get(),
                         [this](int code, QProcess::ExitStatus status) {
                             timeout_->stop();
                             if (status != QProcess::NormalExit || code != 0) {
                                 finished(std::nullopt);
                                 return;
                             }
                             // Trimmed of the trailing newline, because parseString() expects the
                             // closing quote to be the last character.
                             finished(process_->readAllStandardOutput().trimmed().toStdString());
                         });
        QObject::connect(process_.get(), &QProcess::errorOccurred, process_.get(), [this](QProcess::ProcessError e) {
            // A program that never started reports no finish.
            if (e != QProcess::FailedToStart) return;
            timeout_->stop();
            finished(std::nullopt);
        });
    }
    process_->start(program_, running_->arguments);
    timeout_->start(timeoutMs);
}

void GnomeDesktopBackground::finished(std::optional<std::string> output) {
    if (!running_) return;
    // The run is moved out and running_ cleared before the callback goes, since the callback may
    // enqueue runs itself, as a failed set does through read().
    Run done = std::move(*running_);
    running_.reset();
    if (done.done) done.done(std::move(output));
    // Started from the loop, never from inside QProcess's own signal.
    QTimer::singleShot(0, process_.get(), [this] { startNext(); });
}

// Undoes quoted(): 'a\'b' gives a'b. The other kind of quote needs no escape inside, so "it's" is
// read as it stands, while a bare quote of the enclosing kind makes the text invalid.
std::optional<std::string> GnomeDesktopBackground::parseString(std::string_view printed) {
    if (printed.size() < 2) return std::nullopt;
    const char quote = printed.front();
    if ((quote != '\'' && quote != '"') || printed.back() != quote) return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i + 1 < printed.size(); ++i) {
        char c = printed[i];
        if (c == '\\') {
            // A backslash just before the last character would escape the closing quote, so 'a\'
            // is an unfinished string.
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

// Escapes just the single quote and the backslash, so it's becomes 'it\'s'; without this a quote
// in a file name would end the value early.
std::string GnomeDesktopBackground::quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

// The Gnome object only begins its read here, so current() may still be empty on return; isReady()
// tells when the first read is over.
std::unique_ptr<DesktopBackground> DesktopBackground::system() {
    if (GnomeDesktopBackground::runs()) return std::make_unique<GnomeDesktopBackground>();
    return std::make_unique<MemoryDesktopBackground>(false);
}

} // namespace fernlow::platform
