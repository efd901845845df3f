#pragma once

#include "Circle/Store/PastureStore.h"

#include <filesystem>

namespace fernlow::circle {

// A pasture kept as JSON files in one local folder: "member-<id>.json", "nudge-<id>.json" and
// "thread-<slot>.json". Nothing in the program opens one yet; it is the store of the hub's folder mode.
class FolderBackend : public CircleBackend {
public:
    // Makes the folder and its missing parents; fails with the file system's error.
    static platform::Result<std::shared_ptr<FolderBackend>> make(std::filesystem::path dir);

    // Longest record file read, in bytes.
    static constexpr std::size_t fileLimit = 64 * 1024;

    std::string label() const override { return "folder " + dir_.string(); }
    void publish(const CircleMember& member, Done<void> done) override;
    void send(const CircleNudge& nudge, Done<void> done) override;
    void fetch(Done<Fetched> done) override;
    void remove(const std::vector<std::string>& nudges, Done<void> done) override;
    void sendThread(const TouchThread& thread, const std::optional<CircleNudge>& legacy, Done<bool> done) override;
    void fetchThreads(Done<std::vector<TouchThread>> done) override;

    const std::filesystem::path& dir() const { return dir_; }

private:
    explicit FolderBackend(std::filesystem::path dir) : dir_(std::move(dir)) {}
    // The file of a record; none for an id that would name a file outside the folder.
    std::optional<std::filesystem::path> file(std::string_view prefix, std::string_view id) const;

    std::filesystem::path dir_;
};

} // namespace fernlow::circle
