#pragma once

#include <source_location>
#include <string_view>

namespace fernlow::platform {

// Stops the program on a programming error, naming the source file and line. Never returns.
[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());

} // namespace fernlow::platform
