#include "Platform/Fatal.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fernlow::platform {

namespace {

// The compiler hands us absolute paths; from the project's own folders on is what a reader of the message needs.
std::string_view shortFileName(std::string_view path) {
    std::size_t cut = std::string_view::npos;
    for (std::string_view root : {"/src/", "/tests/", "/bench/"}) {
        std::size_t at = path.rfind(root);
        if (at != std::string_view::npos && (cut == std::string_view::npos || at > cut)) cut = at;
    }
    if (cut != std::string_view::npos) return path.substr(cut + 1);
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

void fatal(std::string_view message, std::source_location where) {
    std::string line = "Fatal error in ";
    line += shortFileName(where.file_name());
    line += ':';
    line += std::to_string(where.line());
    line += ": ";
    line += message;
    line += '\n';
    // One write of the whole line, straight to the descriptor: no buffer of a half-broken program stands between
    // the message and the terminal.
    writeAll(STDERR_FILENO, line);
    std::abort();
}

} // namespace fernlow::platform
