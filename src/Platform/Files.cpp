/*
 * Reads whole files up to a size limit and replaces files in one step, so that a reader of the
 * target sees either the old content or the new. A write makes the missing folders, fills and
 * flushes a temporary file beside the target, renames it over the target and then flushes the
 * folder; that order is what makes the result survive a crash. The temporary's name carries the
 * writer's process id, from which removeStaleTemporaries later tells leftovers of ended processes
 * from files still in use. Failures come back as Result errors, except in the folder flush and the
 * cleanup, which do what they can.
 */
#include "Platform/Files.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fernlow::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view temporaryMark = ".tmp-";

// Relaxed order is enough: the threads need different numbers, and no other data depends on the
// counter.
std::atomic<std::uint64_t> temporaryCounter{0};

// ".<name>.tmp-<pid>-<n>": hidden, in the target's folder (a rename only replaces atomically within one file
// system), and unique among the threads and processes that may write the same target at once.
fs::path temporaryPathFor(const fs::path& target) {
    // For the target "defaults.json", process 4210 and count 0 this gives
    // ".defaults.json.tmp-4210-0". isTemporaryFor and removeStaleTemporaries take this form apart
    // again, so the three must change together.
    std::string name = ".";
    name += target.filename().string();
    name += temporaryMark;
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(temporaryCounter.fetch_add(1, std::memory_order_relaxed));
    return target.parent_path() / name;
}

// Owns one descriptor and closes it on every way out of a function. Copies are forbidden, as two
// owners would close the same number twice; a negative value means there is nothing to close.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, reporting the error a deferred write may only show at close.
    int close() {
        int status = ::close(fd_);
        // Cleared even if close failed, so the destructor does not close the number again after
        // another thread may have been given it.
        fd_ = -1;
        return status;
    }

private:
    int fd_;
};

// Repeats an open that a signal interrupted; other failures return a negative value with errno
// still set for the caller.
int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

Result<void> writeTemporary(const fs::path& temporary, std::span<const std::uint8_t> bytes, unsigned mode) {
    // O_EXCL makes the open fail if the name exists, even as a link, so the bytes go to a new
    // file. The process's umask can still take bits away from mode.
    FileDescriptor file(openRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                     static_cast<mode_t>(mode)));
    if (file.get() < 0) return Error::system("could not create " + temporary.string(), errno);

    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Error::system("could not write " + temporary.string(), errno);
        }
        // A write may take fewer bytes than offered: if 60 of 100 go out, the next round offers
        // the 40 from offset 60.
        done += static_cast<std::size_t>(written);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // a file with missing content.
    if (::fsync(file.get()) != 0) return Error::system("could not flush " + temporary.string(), errno);
    if (file.close() != 0) return Error::system("could not close " + temporary.string(), errno);
    return {};
}

// The rename is only durable once the folder's entry is on the disk too.
void syncFolder(const fs::path& folder) {
    FileDescriptor directory(openRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The result is ignored, because the rename has already happened and the target holds the new
    // content.
    if (directory.get() >= 0) ::fsync(directory.get());
}

} // namespace

Result<void> Files::createDirectories(const fs::path& folder) {
    // The parent of a bare file name is empty and means the current folder, which needs no making.
    if (folder.empty()) return {};
    std::error_code error;
    if (fs::is_directory(folder, error)) return {};
    // The root is its own parent, so the comparison ends the recursion there.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        if (auto made = createDirectories(folder.parent_path()); !made) return made;
    }
    // Another thread or process may have made the folder since the check above, so EEXIST is no
    // failure yet. The check below tells a folder from a file of that name.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Error::system("could not create the folder " + folder.string(), errno);
    if (!fs::is_directory(folder, error))
        return Error("could not create the folder " + folder.string() + ": a file of that name is in the way",
                     std::make_error_code(std::errc::not_a_directory));
    return {};
}

Result<void> Files::writeAtomically(const fs::path& path, std::span<const std::uint8_t> bytes, unsigned mode) {
    // A path that ends in a slash, such as "a/b/", has an empty file name.
    if (path.filename().empty()) return Error("could not write " + path.string() + ": it names no file",
                                              std::make_error_code(std::errc::invalid_argument));
    if (auto made = createDirectories(path.parent_path()); !made) return made;

    fs::path temporary = temporaryPathFor(path);
    // The target is untouched up to the rename, so a failure here leaves its earlier content in
    // place.
    if (auto written = writeTemporary(temporary, bytes, mode); !written) {
        ::unlink(temporary.c_str());
        return written;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Built before the unlink, which could overwrite errno.
        Error error = Error::system("could not replace " + path.string(), errno);
        ::unlink(temporary.c_str());
        return error;
    }
    syncFolder(path.parent_path());
    return {};
}

Result<void> Files::writeAtomically(const fs::path& path, std::string_view bytes, unsigned mode) {
    return writeAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), mode);
}

Result<std::vector<std::uint8_t>> Files::read(const fs::path& path, std::size_t maxBytes) {
    // A pipe, socket or device at a stored path (or a link to one) is never opened: opening a pipe waits for a
    // writer that never comes, and a device may never end or may act on being opened. The path is looked at first,
    // then opened without waiting, and what was opened is checked again, in case the path changed in between.
    struct stat named{};
    // stat follows links, so a link to a regular file is read like the file itself.
    if (::stat(path.c_str(), &named) != 0) return Error::system("could not open " + path.string(), errno);
    auto refused = [&](const struct stat& status) -> std::optional<Error> {
        if (S_ISDIR(status.st_mode))
            return Error("could not read " + path.string() + ": it is a folder",
                         std::make_error_code(std::errc::is_a_directory));
        if (!S_ISREG(status.st_mode))
            return Error("could not read " + path.string() + ": it is not a regular file but a pipe, socket or device",
                         std::make_error_code(std::errc::not_supported));
        return std::nullopt;
    };
    if (auto problem = refused(named)) return *problem;

    // O_NOCTTY keeps a terminal that took the path's place from becoming the program's controlling
    // terminal.
    FileDescriptor file(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return Error::system("could not open " + path.string(), errno);

    struct stat status{};
    if (::fstat(file.get(), &status) != 0) return Error::system("could not read " + path.string(), errno);
    if (auto problem = refused(status)) return *problem;
    auto tooLarge = [&] {
        return Error("could not read " + path.string() + ": it is larger than " + std::to_string(maxBytes) + " bytes",
                     std::make_error_code(std::errc::file_too_large));
    };
    // Refuses by the reported size before reading: with a limit of 10 bytes, a file of 10 passes
    // and one of 11 does not.
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes) return tooLarge();

    std::vector<std::uint8_t> bytes;
    // The size only sets the first allocation. The loop reads until the end of the file, so one
    // that shrinks or grows meanwhile gives what was really there.
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    std::uint8_t chunk[65536];
    while (true) {
        ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Error::system("could not read " + path.string(), errno);
        }
        if (got == 0) break;
        // The file may grow while it is read: the limit holds for what is read.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) return tooLarge();
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

Result<std::string> Files::readText(const fs::path& path, std::size_t maxBytes) {
    auto bytes = read(path, maxBytes);
    if (!bytes) return bytes.error();
    return std::string(bytes.value().begin(), bytes.value().end());
}

bool Files::isTemporaryFor(std::string_view name, std::string_view targetName) {
    // The length check comes first, so front() and the prefix removals below stay within the name.
    // For "defaults.json" the shortest match has 1 + 13 + 5 = 19 characters.
    if (name.size() < 1 + targetName.size() + temporaryMark.size() || name.front() != '.') return false;
    name.remove_prefix(1);
    if (name.substr(0, targetName.size()) != targetName) return false;
    name.remove_prefix(targetName.size());
    return name.substr(0, temporaryMark.size()) == temporaryMark;
}

std::size_t Files::removeStaleTemporaries(const fs::path& target) {
    const std::string targetName = target.filename().string();
    std::error_code error;
    fs::directory_iterator it(target.parent_path().empty() ? fs::path(".") : target.parent_path(), error);
    if (error) return 0;
    std::size_t removed = 0;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        if (!isTemporaryFor(name, targetName)) continue;
        // ".<name>.tmp-<pid>-<n>": the writer's process id comes first.
        const std::string_view rest = std::string_view(name).substr(1 + targetName.size() + temporaryMark.size());
        long pid = 0;
        auto [end, parsed] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        // "4210-0" gives 4210 with end at the dash; "4210", "x-1" and "-5-1" are passed over. Zero
        // and negative numbers must not reach kill, which would take them for process groups.
        if (parsed != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != '-' || pid <= 0)
            continue;
        // Another thread of this process may be writing that file right now.
        if (pid == ::getpid()) continue;
        // Signal 0 is not delivered and only tests whether the process exists. A failure such as
        // EPERM means it is running under another user, so only ESRCH counts as ended.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code kindError;
        // is_regular_file follows links, hence the separate test that leaves links alone.
        if (!it->is_regular_file(kindError) || it->is_symlink(kindError)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

} // namespace fernlow::platform
