/*
 * Builds errors from errno values under generic_category(), so ENOENT matches
 * std::errc::no_such_file_or_directory in is().
 */
#include "Platform/Error.h"

namespace fernlow::platform {

Error Error::system(std::string_view context, int errnoValue) {
    std::error_code code(errnoValue, std::generic_category());
    std::string message(context);
    message += ": ";
    message += code.message();
    return Error(std::move(message), code);
}

} // namespace fernlow::platform
