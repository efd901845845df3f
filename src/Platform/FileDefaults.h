#pragma once

#include "Platform/Defaults.h"
#include "Platform/Result.h"
#include "Platform/StoreNotice.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace fernlow::platform {

// The user-defaults store kept in one JSON file (see DefaultsFileFormat), read once when the store opens; the
// program owns the file while it runs.
//
// Changes are made in memory at once (readers see them at once) and written by a thread of the store's own, so that
// the caller never waits on the disk: the writer encodes the latest values and writes them atomically
// (Files::writeAtomically, 0600). Changes made while a write runs are written together by the next one, right after
// it; nothing waits on purpose, so a crash loses at most the changes of the write under way. save() and the
// destructor write whatever is still waiting on the caller's thread, so an ordinary quit loses nothing. Setting a
// value equal to the stored one writes nothing. A write that fails is logged and told to the user once per cause
// (read-only, full, too large), the change stays in memory and the next change, save() or the destructor tries
// again.
//
// A file that cannot be read or decoded (truncated, corrupt, unreadable, no regular file, from a later version) is
// never deleted: it is renamed to "<name>.corrupt-<UTC time>" beside itself, the move is logged and the user is
// told where the kept copy is. The values that still decode (a file that reads but for some values) stay and are
// written to a new file at once; otherwise the store starts empty. If even the rename fails, the store keeps its
// changes in memory only, so that the damaged file is not overwritten. Temporary files left by a writer that died
// mid-write are removed when the store opens.
class FileDefaults : public Defaults {
public:
    // kind: which of the user's files this is, for the log and what the user is told.
    explicit FileDefaults(std::filesystem::path file, StoreNotice::Store kind = StoreNotice::Store::settings);
    // Ends the writer and writes what is still waiting.
    ~FileDefaults() override;
    FileDefaults(const FileDefaults&) = delete;
    FileDefaults& operator=(const FileDefaults&) = delete;

    // Paths::config() / "defaults.json".
    static std::filesystem::path standardLocation();
    // Paths::data() / "touches.json": the pasture's touch ledger, which changes far more often than the settings.
    static std::filesystem::path touchesLocation();
    // The most the store reads or writes. Size is never taken for damage: a larger file is left untouched and the
    // session's changes stay in memory, and a change that would make the file larger is not written.
    static constexpr std::size_t maxFileBytes = 32u << 20;

    std::optional<DefaultsValue> object(std::string_view key) const override;
    // Values nested deeper than DefaultsFileFormat::maxDepth cannot be stored; such a set is logged and ignored.
    void set(std::string_view key, DefaultsValue value) override;
    void remove(std::string_view key) override;
    std::vector<std::string> keys() const override;
    // Waits until the writer has taken every change made so far and ended its write; answers whether the file now
    // holds them all (false after a failed write, or when the store does not write).
    bool waitUntilWritten() override;
    void whenWritten(std::function<void()> done) override;

    const std::filesystem::path& file() const { return file_; }
    // Where a damaged file was moved to when the store opened.
    std::optional<std::filesystem::path> movedAside() const;
    // Whether changes reach the file (false when a damaged file could not be moved out of the way).
    bool isWritable() const;
    // Changes not in the file yet: waiting for the writer, being written, or kept after a failed write.
    bool hasUnsavedChanges() const;
    // Writes the unsaved changes now, on the caller's thread, once a write under way has ended.
    Result<void> save();
    // How many times the file was written since the store opened.
    std::size_t writeCount() const;

private:
    void open();
    void setAside(const std::string& reason, bool keptValues);
    void tell(StoreNotice::Kind kind, StoreNotice::Cause cause, std::optional<std::filesystem::path> keptCopy = {}) const;
    // "The settings file <path>" or "The touch ledger <path>".
    std::string named() const;
    // Marks a change made and hands it to the writer, which is started on the first change.
    void changedLocked(std::unique_lock<std::mutex>& lock);
    void runWriter();
    // Writes the latest values once. Called with the lock held and no write under way; lets the lock go while it
    // encodes and writes, so readers and further changes never wait for the disk.
    Result<void> writeLocked(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    // Signalled on every change, at the end of every write and when the store closes.
    std::condition_variable wake_;
    std::thread writer_;
    std::filesystem::path file_;
    StoreNotice::Store kind_;
    DefaultsValue::Dictionary values_;
    std::optional<std::filesystem::path> movedAside_;
    bool writable_ = true;
    bool unsaved_ = false;
    // A change the writer has not taken yet.
    bool waiting_ = false;
    bool writing_ = false;
    bool closing_ = false;
    // Counts changes, so that a write knows whether a change came while it ran.
    std::uint64_t changes_ = 0;
    std::size_t writes_ = 0;
    // Waiting for the write that holds the changes up to the count given.
    std::vector<std::pair<std::uint64_t, std::function<void()>>> whenWritten_;
    // The cause of the last failed write; the log says each cause once until a write succeeds again.
    std::optional<StoreNotice::Cause> lastWriteProblem_;
};

} // namespace fernlow::platform
