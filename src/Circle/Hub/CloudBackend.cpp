#include "Circle/Hub/CloudBackend.h"

#include "Platform/Entitlements.h"

namespace fernlow::circle {

bool CloudBackend::isAvailableInThisBuild() {
    static const bool available =
        platform::Entitlements::lists(platform::Entitlements::iCloudContainers, containerIdentifier);
    return available;
}

std::string CloudBackend::describe(const platform::Error& error) { return error.message; }

std::optional<int> CloudBackend::errorCode(const platform::Error&) { return std::nullopt; }

} // namespace fernlow::circle
