/*
 * Keeps a dictionary in memory behind one mutex and carries its changes to a file from a
 * background thread. Opening fills the dictionary from the file, or renames a file that does not
 * read, before other threads can reach the store. After that, a change goes through changedLocked,
 * which counts it and wakes runWriter; the writer, save() and the destructor all end in
 * writeLocked, which lets the mutex go while it encodes and writes. The flags waiting_, writing_
 * and closing_ are changed under the mutex, and the one condition variable wake_ announces them,
 * so that two writes never overlap.
 */
#include "Platform/FileDefaults.h"

#include "Platform/Clock.h"
#include "Platform/DefaultsFileFormat.h"
#include "Platform/Files.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Utf8.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>

namespace fernlow::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view logCategory = "defaults";

// "20261231T010203Z": sorts by time, and holds no character a file name or a shell would trip over.
std::string utcStamp(double secondsSince1970) {
    // Rounding down keeps a time before 1970 in the second it belongs to: -0.5 becomes -1, where a
    // plain cast would give 0.
    std::time_t seconds = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

} // namespace

// No other thread knows the object yet, so open() touches the members without the lock until it
// may start the writer.
FileDefaults::FileDefaults(fs::path file, StoreNotice::Store kind) : file_(std::move(file)), kind_(kind) { open(); }

FileDefaults::~FileDefaults() {
    {
        // Set under the mutex, so that the writer cannot test closing_ just before this and then
        // sleep through the notification below.
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    // There is no thread to join if no change was ever handed over. Joining first lets a write
    // under way end, so the last write below cannot overlap it.
    if (writer_.joinable()) writer_.join();
    std::unique_lock lock(mutex_);
    if (unsaved_ && writable_) (void)writeLocked(lock);
}

fs::path FileDefaults::standardLocation() { return Paths::config() / "defaults.json"; }

fs::path FileDefaults::touchesLocation() { return Paths::data() / "touches.json"; }

std::string FileDefaults::named() const {
    switch (kind_) {
    case StoreNotice::Store::settings:
        return "The settings file " + file_.string();
    case StoreNotice::Store::touchLedger:
        return "The touch ledger " + file_.string();
    case StoreNotice::Store::plateCache:
        return "The plate cache file " + file_.string();
    case StoreNotice::Store::meadow:
        break;
    }
    return "The file " + file_.string();
}

// Adds the store and the file, so callers say only what happened. keptCopy is given just when
// setAside has moved the file.
void FileDefaults::tell(StoreNotice::Kind kind, StoreNotice::Cause cause, std::optional<fs::path> keptCopy) const {
    StoreNotice::publish({kind_, kind, cause, file_, std::move(keptCopy)});
}

void FileDefaults::open() {
    (void)Files::removeStaleTemporaries(file_);
    // The same limit bounds what writeLocked writes, so a file of exactly maxFileBytes can be both
    // written and read back.
    auto text = Files::readText(file_, maxFileBytes);
    if (!text) {
        // The ordinary first start: the store stays empty and writable, and the first change
        // creates the file.
        if (text.error().is(std::errc::no_such_file_or_directory)) return;
        if (text.error().is(std::errc::file_too_large)) {
            // Every setting may be in there; moving it aside would lose them all for a size alone.
            writable_ = false;
            logError(logCategory, named() + " is larger than " + std::to_string(maxFileBytes >> 20) +
                                      " MiB and was not read; it is left as it is, and changes are not saved while " +
                                      "it is that large (move it away or make it smaller, then start the program " +
                                      "again).");
            tell(StoreNotice::Kind::notSaved, StoreNotice::Cause::tooLarge);
            return;
        }
        // Other failures end here too, such as a folder or a pipe at the path, or a file without
        // read permission.
        setAside(text.error().message, false);
        return;
    }
    auto decoded = DefaultsFileFormat::decodeReadable(text.value());
    if (!decoded) {
        setAside(decoded.error().message, false);
        return;
    }
    if (decoded.value().unread.empty()) {
        values_ = std::move(decoded).value().values;
        return;
    }
    // The damaged file is set aside as it is; the values that still read carry on in a new one.
    std::string reason = decoded.value().unread.front();
    // With three unread values the reason is the text of the first and "and 2 more values do not
    // read".
    if (decoded.value().unread.size() > 1)
        reason += ", and " + std::to_string(decoded.value().unread.size() - 1) + " more values do not read";
    values_ = std::move(decoded).value().values;
    // The rename has to come before changedLocked: a write started earlier would replace the
    // damaged file before its copy was kept.
    setAside(reason, !values_.empty());
    // Nothing is written if the rename failed or no value was left. The lock is needed from here
    // on, as changedLocked may start the writer.
    if (writable_ && !values_.empty()) {
        std::unique_lock lock(mutex_);
        changedLocked(lock);
    }
}

void FileDefaults::setAside(const std::string& reason, bool keptValues) {
    std::string base = file_.string() + ".corrupt-" + utcStamp(systemClock().now());
    fs::path target = base;
    std::error_code error;
    // Looks for a free name, as rename would silently replace a file of that name: first the base,
    // then "-2", "-3" and so on. symlink_status does not follow links, so a dangling link counts
    // as taken.
    for (int n = 2; fs::exists(fs::symlink_status(target, error)); ++n) target = base + "-" + std::to_string(n);

    if (::rename(file_.c_str(), target.c_str()) == 0) {
        movedAside_ = target;
        logError(logCategory, named() + " could not be read (" + reason + "). It was moved to " + target.string() +
                                  (keptValues ? "; the values that still read are kept." : " and starts afresh."));
        tell(StoreNotice::Kind::setAside, StoreNotice::Cause::damaged, target);
        return;
    }
    Error failure = Error::system("could not be moved aside", errno);
    // This is what makes writeLocked refuse, and so keeps the damaged file from being replaced.
    writable_ = false;
    logError(logCategory, named() + " could not be read (" + reason + ") and " + failure.message +
                              "; to keep it, changes are not saved until the program starts again.");
    tell(StoreNotice::Kind::notSaved, StoreNotice::causeOf(failure.code));
}

std::optional<DefaultsValue> FileDefaults::object(std::string_view key) const {
    // The key gets the same repair as in set(), so a key with broken UTF-8 finds the value stored
    // under its repaired form.
    std::string valid = Utf8::repaired(key);
    std::lock_guard lock(mutex_);
    auto found = values_.find(valid);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void FileDefaults::set(std::string_view key, DefaultsValue value) {
    std::string valid = Utf8::repaired(key);
    // A refused value leaves the one stored earlier under the key in place.
    if (value.depth() > DefaultsFileFormat::maxDepth) {
        logError(logCategory, "The setting \"" + valid + "\" was not stored: its value nests deeper than " +
                                  std::to_string(DefaultsFileFormat::maxDepth) + " levels.");
        return;
    }
    // Repaired before the lock is taken, to hold it briefly. The comparison below needs this form
    // too: the raw text could differ from the stored value each time and cause a write for
    // nothing.
    DefaultsValue stored = value.withRepairedText();
    std::unique_lock lock(mutex_);
    auto found = values_.find(valid);
    if (found != values_.end() && found->second == stored) return;
    values_.insert_or_assign(std::move(valid), std::move(stored));
    changedLocked(lock);
}

void FileDefaults::remove(std::string_view key) {
    std::string valid = Utf8::repaired(key);
    std::unique_lock lock(mutex_);
    if (values_.erase(valid) == 0) return;
    changedLocked(lock);
}

std::vector<std::string> FileDefaults::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    result.reserve(values_.size());
    for (const auto& entry : values_) result.push_back(entry.first);
    return result;
}

std::optional<fs::path> FileDefaults::movedAside() const {
    std::lock_guard lock(mutex_);
    return movedAside_;
}

bool FileDefaults::isWritable() const {
    std::lock_guard lock(mutex_);
    return writable_;
}

bool FileDefaults::hasUnsavedChanges() const {
    std::lock_guard lock(mutex_);
    return unsaved_;
}

std::size_t FileDefaults::writeCount() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

// With nothing unsaved this succeeds without touching the file, but a store that is not writable
// reports an error even if nothing was changed.
Result<void> FileDefaults::save() {
    std::unique_lock lock(mutex_);
    // Two writes at once could rename an older encoding over a newer one.
    wake_.wait(lock, [this] { return !writing_; });
    return writeLocked(lock);
}

bool FileDefaults::waitUntilWritten() {
    std::unique_lock lock(mutex_);
    // A failed write also leaves both flags false, so the wait ends and unsaved_ gives the answer.
    wake_.wait(lock, [this] { return !writing_ && !waiting_; });
    return writable_ && !unsaved_;
}

void FileDefaults::whenWritten(std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        if (unsaved_ || writing_ || waiting_) {
            // The entry carries the current change count. Added at count 5, it runs after a
            // successful write that took 5 or more changes; a write that took 4 leaves it in the
            // list, and so does a failed one.
            whenWritten_.emplace_back(changes_, std::move(done));
            return;
        }
    }
    // Runs on the caller's thread with the mutex released, so the callback may use the store.
    done();
}

void FileDefaults::changedLocked(std::unique_lock<std::mutex>& lock) {
    ++changes_;
    unsaved_ = true;
    // waiting_ stays false here, since no write will come to clear it and waitUntilWritten() would
    // wait forever.
    if (!writable_) return;
    waiting_ = true;
    // The new thread blocks on the mutex until the caller lets go, then finds waiting_ already
    // true, so it cannot miss this first change.
    if (!writer_.joinable()) {
        try {
            writer_ = std::thread([this] { runWriter(); });
        } catch (const std::system_error&) {
            // Without a thread of its own the store still keeps its promise, at the caller's expense.
            wake_.wait(lock, [this] { return !writing_; });
            (void)writeLocked(lock);
            return;
        }
    }
    // The writer, save() and waitUntilWritten() wait on the same variable for different
    // conditions; waking just one could pick a thread that cannot go on.
    wake_.notify_all();
}

void FileDefaults::runWriter() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // writing_ may be true here through save(), which writes on its caller's thread with the
        // mutex released.
        wake_.wait(lock, [this] { return closing_ || (waiting_ && !writing_); });
        // What is still waiting is written by the destructor, on its own thread.
        if (closing_) return;
        (void)writeLocked(lock);
    }
}

Result<void> FileDefaults::writeLocked(std::unique_lock<std::mutex>& lock) {
    // Cleared before the mutex is released, so a change made during the write sets it again and
    // brings the writer round once more. After a failure it stays clear, and the writer sleeps
    // until the next change instead of trying in a loop.
    waiting_ = false;
    if (!writable_)
        return Error("the settings are not saved: the damaged file " + file_.string() + " could not be moved aside",
                     std::make_error_code(std::errc::operation_not_permitted));
    if (!unsaved_) return {};

    writing_ = true;
    // Count and copy are taken under one hold of the mutex, so the number says exactly which
    // changes the copy contains.
    const std::uint64_t taken = changes_;
    // A copy, so that changes go on while the copy is encoded and written.
    const DefaultsValue::Dictionary values = values_;
    lock.unlock();
    const std::string encoded = DefaultsFileFormat::encode(values);
    const bool tooLarge = encoded.size() > maxFileBytes;
    Result<void> written = tooLarge ? Result<void>(Error("the settings would make a file larger than the store reads",
                                                         std::make_error_code(std::errc::file_too_large)))
                                    : Files::writeAtomically(file_, encoded, 0600);
    lock.lock();
    writing_ = false;
    // Woken threads still have to wait for the mutex, so they see the flags as the code below
    // leaves them when it lets go.
    wake_.notify_all();

    if (!written) {
        const StoreNotice::Cause cause =
            tooLarge ? StoreNotice::Cause::tooLarge : StoreNotice::causeOf(written.error().code);
        // The message names the temporary file, which changes with every write: the cause is what repeats.
        if (cause != lastWriteProblem_) {
            lastWriteProblem_ = cause;
            const std::string problem = tooLarge ? "they would make a file larger than " +
                                                       std::to_string(maxFileBytes >> 20) + " MiB"
                                                 : written.error().message;
            logError(logCategory, named() + " could not be saved (" + problem +
                                      (tooLarge ? "); the file keeps what it last held, and the changes are kept "
                                                  "and saved once they fit."
                                                : "); the changes are kept and saved with the next change."));
            tell(StoreNotice::Kind::notSaved, cause);
        }
        // unsaved_ is still true and the callbacks stay queued, so a later write carries these
        // changes.
        return written;
    }
    ++writes_;
    // If 7 changes were taken and an eighth came during the write, the file lacks one and unsaved_
    // stays true.
    if (changes_ == taken) unsaved_ = false;
    if (!whenWritten_.empty()) {
        std::vector<std::function<void()>> due;
        std::erase_if(whenWritten_, [&](auto& waiting) {
            if (waiting.first > taken) return false;
            due.push_back(std::move(waiting.second));
            return true;
        });
        // The callbacks were moved out under the mutex and run without it, so one that calls set()
        // or whenWritten() does not deadlock. Another write may begin in this gap, as writing_ is
        // already false.
        lock.unlock();
        for (const auto& done : due) done();
        lock.lock();
    }
    // Forgetting the cause lets the same problem be logged and told again if it returns after this
    // success.
    if (lastWriteProblem_) {
        lastWriteProblem_.reset();
        logInfo(logCategory, named() + " is saved again.");
    }
    return {};
}

} // namespace fernlow::platform
