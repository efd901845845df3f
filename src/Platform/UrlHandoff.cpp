/*
 * Packs command-line arguments into one message and unpacks them again. decode() applies the
 * limits itself, while encode() checks nothing, so withinLimits() has to be asked before encoding.
 */
#include "Platform/UrlHandoff.h"

#include "Platform/Utf8.h"

namespace fernlow::platform {

namespace {

constexpr std::string_view header = "fernlow-handoff 1\n";

} // namespace

bool UrlHandoff::withinLimits(const Arguments& arguments) {
    if (arguments.size() > maxArguments) return false;
    std::size_t total = header.size();
    for (const std::string& argument : arguments) {
        if (argument.size() > maxArgumentBytes) return false;
        // The NUL ends an argument in the message, so one inside would split it in two on
        // decoding.
        if (argument.find('\0') != std::string::npos) return false;
        if (!Utf8::isValid(argument)) return false;
        // Counts the NUL as encode() writes it: "ab" and "c" add 3 and 2 to the header's 18 bytes,
        // 23 in all.
        total += argument.size() + 1;
    }
    return total <= maxMessageBytes;
}

std::string UrlHandoff::encode(const Arguments& arguments) {
    std::string message(header);
    for (const std::string& argument : arguments) {
        message += argument;
        message += '\0';
    }
    return message;
}

std::optional<UrlHandoff::Arguments> UrlHandoff::decode(std::string_view message) {
    if (message.size() > maxMessageBytes) return std::nullopt;
    if (!message.starts_with(header)) return std::nullopt;
    message.remove_prefix(header.size());
    // Every argument ends with its NUL, so a message cut short anywhere is told from a whole one.
    if (!message.empty() && message.back() != '\0') return std::nullopt;
    Arguments arguments;
    while (!message.empty()) {
        // Always found, since what remains ends with a NUL.
        std::size_t end = message.find('\0');
        arguments.emplace_back(message.substr(0, end));
        message.remove_prefix(end + 1);
        // Checked inside the loop, so a message of nothing but NULs stops at the 65th empty
        // argument.
        if (arguments.size() > maxArguments) return std::nullopt;
    }
    if (!withinLimits(arguments)) return std::nullopt;
    return arguments;
}

} // namespace fernlow::platform
