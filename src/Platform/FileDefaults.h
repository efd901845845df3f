#pragma once

#include "Platform/Defaults.h"
#include "Platform/Result.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>

namespace fernlow::platform {

// The user-defaults store kept in one JSON file (see DefaultsFileFormat), read once when the store opens; the
// program owns the file while it runs.
//
// Every change is written through at once, atomically (Files::writeAtomically), so nothing is lost when the
// process ends, however it ends; setting a value equal to the stored one writes nothing. A write that fails is
// logged (once until the next success), the change stays in memory and the next change, save() or the destructor
// tries again.
//
// A file that cannot be read or decoded (truncated, corrupt, unreadable, from a later version) is never deleted: it
// is renamed to "<name>.corrupt-<UTC time>" beside itself, the store starts empty and the move is logged. If even
// the rename fails, the store keeps its changes in memory only, so that the damaged file is not overwritten.
class FileDefaults : public Defaults {
public:
    explicit FileDefaults(std::filesystem::path file);
    ~FileDefaults() override;
    FileDefaults(const FileDefaults&) = delete;
    FileDefaults& operator=(const FileDefaults&) = delete;

    // Paths::config() / "defaults.json".
    static std::filesystem::path standardLocation();
    // The most the store reads or writes. Size is never taken for damage: a larger file is left untouched and the
    // session's changes stay in memory, and a change that would make the file larger is not written.
    static constexpr std::size_t maxFileBytes = 32u << 20;

    std::optional<DefaultsValue> object(std::string_view key) const override;
    // Values nested deeper than DefaultsFileFormat::maxDepth cannot be stored; such a set is logged and ignored.
    void set(std::string_view key, DefaultsValue value) override;
    void remove(std::string_view key) override;
    std::vector<std::string> keys() const override;

    const std::filesystem::path& file() const { return file_; }
    // Where a damaged file was moved to when the store opened.
    std::optional<std::filesystem::path> movedAside() const;
    // Whether changes reach the file (false when a damaged file could not be moved out of the way).
    bool isWritable() const;
    bool hasUnsavedChanges() const;
    // Writes the unsaved changes now.
    Result<void> save();

private:
    void open();
    void setAside(const std::string& reason);
    Result<void> saveLocked();

    mutable std::mutex mutex_;
    std::filesystem::path file_;
    DefaultsValue::Dictionary values_;
    std::optional<std::filesystem::path> movedAside_;
    bool writable_ = true;
    bool unsaved_ = false;
    std::string lastWriteProblem_;
};

} // namespace fernlow::platform
