/*
 * Reads, writes, dates, lists and removes files, reporting failure through return values. Reads
 * are capped in size and accept regular files only. Writes go to a temporary file that is renamed
 * over the target, so a reader finds either the old contents or the new, never half of them.
 */
#include "Render/PlateFiles.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fernlow::render {

namespace fs = std::filesystem;

namespace {

// Closes its file descriptor when the scope ends, which covers the early returns below. After
// release the caller has to close it.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// One write call may take only part of the bytes, so this loops from where the last one stopped. A
// signal that interrupts the call is no failure.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::optional<PlateFiles::Bytes> PlateFiles::read(const fs::path& path, std::size_t maxBytes) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat info{};
    // Asking the open descriptor rather than the path makes the type and size those of the file
    // being read, even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) return std::nullopt;
    Bytes bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break; // the file shrank while being read
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

bool PlateFiles::writeAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    // Two writers of the same group never run at once (one writer thread), but a temporary name of our own process
    // and a counter keep a crashed earlier run's leftovers from being reused.
    static std::atomic<unsigned> counter{0};
    // The temporary file sits in the target's folder because rename is atomic only within one
    // filesystem.
    const fs::path temporary =
        path.parent_path() /
        ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) return false;
    // The data is flushed before the rename, so that a crash does not leave the final name on a
    // file whose contents never reached the disk.
    const bool written = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    // Released first so that the destructor does not close it a second time. An error from close
    // counts as a failed write.
    const bool closed = ::close(fd.release()) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool PlateFiles::touch(const fs::path& path) {
    // Null times mean "now" for both the access and the modification date.
    return ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0;
}

std::optional<std::vector<PlateFiles::Entry>> PlateFiles::list(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return std::nullopt;
    std::vector<Entry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return std::nullopt;
        std::error_code kindError;
        if (!it->is_regular_file(kindError)) continue;
        Entry e{it->path(), std::nullopt};
        std::error_code timeError;
        const auto time = it->last_write_time(timeError);
        // A file whose date cannot be read is still listed, without one.
        if (!timeError) e.modified = time;
        entries.push_back(std::move(e));
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops and the error
    // shows here. No partial list is returned.
    if (error) return std::nullopt;
    return entries;
}

void PlateFiles::remove(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

} // namespace fernlow::render
