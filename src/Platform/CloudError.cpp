/*
 * Builds errors that carry an iCloud code and reads that code back, telling them from other errors
 * by one private error category.
 */
#include "Platform/CloudError.h"

namespace fernlow::platform {

namespace {

class CloudCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "cloud"; }
    std::string message(int value) const override { return "iCloud error " + std::to_string(value); }
};

// Error categories compare by address, so make and code must share this single instance.
const std::error_category& cloudCategory() {
    static const CloudCategory category;
    return category;
}

} // namespace

Error CloudError::make(int code, std::string message) {
    return Error(std::move(message), std::error_code(code, cloudCategory()));
}

std::optional<int> CloudError::code(const Error& error) {
    if (error.code.category() != cloudCategory()) return std::nullopt;
    return error.code.value();
}

} // namespace fernlow::platform
