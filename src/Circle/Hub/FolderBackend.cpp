/*
 * Stores each record as its own JSON file in one folder, where the name's prefix tells members,
 * nudges and threads apart. Writers get their path from file() and hand the text to an atomic
 * write; readers list the folder afresh on each call, filter by prefix and pass over entries that
 * do not parse. The disk work is done inside the call itself, but its result travels through
 * complete(), so the callback runs later, from the main run loop.
 */
#include "Circle/Hub/FolderBackend.h"

#include "Circle/Relay/RelayRecord.h"
#include "Platform/Files.h"

#include <nlohmann/json.hpp>

namespace fernlow::circle {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

platform::Result<std::vector<std::filesystem::path>> listing(const std::filesystem::path& dir) {
    std::error_code error;
    std::vector<std::filesystem::path> entries;
    // The error_code overloads report failure without throwing. A failed step also ends the loop,
    // and the paths gathered until then are given up for the error.
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    if (error) return platform::Error("The pasture folder cannot be listed: " + error.message(), error);
    return entries;
}

std::optional<nlohmann::json> readJson(const std::filesystem::path& path) {
    auto text = platform::Files::readText(path, FolderBackend::fileLimit);
    if (!text) return std::nullopt;
    // With exceptions turned off by the last argument, malformed text comes back as a discarded
    // value, which becomes none below.
    auto json = nlohmann::json::parse(text.value(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

platform::Result<void> writeJson(const std::optional<std::filesystem::path>& path, const nlohmann::json& json) {
    if (!path) return platform::Error("The record's id cannot name a file", std::make_error_code(std::errc::invalid_argument));
    // dump() throws when a string is not valid UTF-8, so the exception is turned into a failed
    // result here and the callback still gets its answer.
    try {
        return platform::Files::writeAtomically(*path, json.dump());
    } catch (const nlohmann::json::exception& error) {
        return platform::Error(std::string("The record cannot be written: ") + error.what());
    }
}

} // namespace

platform::Result<std::shared_ptr<FolderBackend>> FolderBackend::make(std::filesystem::path dir) {
    if (auto made = platform::Files::createDirectories(dir); !made) return made.error();
    // The constructor is private, which std::make_shared could not reach.
    return std::shared_ptr<FolderBackend>(new FolderBackend(std::move(dir)));
}

std::optional<std::filesystem::path> FolderBackend::file(std::string_view prefix, std::string_view id) const {
    // Ids come from records other members may have written: one that holds a separator would reach outside.
    if (id.empty() || id.find('/') != std::string_view::npos || id.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // The id "a1" with "nudge-" gives "nudge-a1.json". Because the prefix is joined on first, even
    // the id ".." stays a plain file name, "member-...json", and not a step to the parent folder.
    return dir_ / (std::string(prefix) + std::string(id) + ".json");
}

void FolderBackend::publish(const CircleMember& member, Done<void> done) {
    complete<void>(std::move(done), writeJson(file("member-", member.id), member.toJson()));
}

void FolderBackend::send(const CircleNudge& nudge, Done<void> done) {
    complete<void>(std::move(done), writeJson(file("nudge-", nudge.id), nudge.toJson()));
}

void FolderBackend::fetch(Done<Fetched> done) {
    auto entries = listing(dir_);
    if (!entries) return complete<Fetched>(std::move(done), entries.error());
    Fetched fetched;
    for (const auto& path : entries.value()) {
        if (path.extension() != ".json") continue;
        const std::string name = path.filename().string();
        const bool member = startsWith(name, "member-");
        if (!member && !startsWith(name, "nudge-")) continue;
        const auto json = readJson(path);
        // One bad record costs only itself: it is left out and the rest are still delivered. Only
        // a failed listing fails the whole fetch.
        if (!json) continue;
        if (member) {
            if (auto record = CircleMember::fromJson(*json)) fetched.members.push_back(record.value());
        } else if (auto record = CircleNudge::fromJson(*json)) {
            fetched.nudges.push_back(record.value());
        }
    }
    complete<Fetched>(std::move(done), std::move(fetched));
}

void FolderBackend::remove(const std::vector<std::string>& nudges, Done<void> done) {
    for (const std::string& id : nudges) {
        // A file that cannot be deleted is asked for again by a later refresh.
        if (const auto path = file("nudge-", id)) {
            std::error_code ignored;
            std::filesystem::remove(*path, ignored);
        }
    }
    // Reports success whatever became of the single deletions; ids that cannot name a file were
    // passed over.
    complete<void>(std::move(done), {});
}

void FolderBackend::sendThread(const TouchThread& thread, const std::optional<CircleNudge>&, Done<bool> done) {
    // The order of the two ids matters: a thread from a to b is keyed "a/b", its counterpart
    // "b/a". The nudge that comes along is not written.
    const std::string slot = RelayRecord::slot("t", thread.from + "/" + thread.to);
    auto written = writeJson(file("thread-", slot), thread.wireJson());
    if (!written) return complete<bool>(std::move(done), written.error());
    complete<bool>(std::move(done), true);
}

void FolderBackend::fetchThreads(Done<std::vector<TouchThread>> done) {
    auto entries = listing(dir_);
    if (!entries) return complete<std::vector<TouchThread>>(std::move(done), entries.error());
    std::vector<TouchThread> threads;
    for (const auto& path : entries.value()) {
        if (!startsWith(path.filename().string(), "thread-")) continue;
        const auto json = readJson(path);
        if (!json) continue;
        if (auto thread = TouchThread::fromWireJson(*json)) threads.push_back(std::move(*thread));
    }
    complete<std::vector<TouchThread>>(std::move(done), std::move(threads));
}

} // namespace fernlow::circle
