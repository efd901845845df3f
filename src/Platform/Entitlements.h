#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernlow::platform {

// The capabilities the running build was signed with. A Linux build carries none: there is no iCloud container
// to name, so every question answers "absent".
class Entitlements {
public:
    Entitlements() = delete;

    static constexpr std::string_view iCloudContainers = "com.apple.developer.icloud-container-identifiers";

    // The texts listed under an entitlement; empty when the build does not carry it.
    static std::vector<std::string> list(std::string_view entitlement);
    static bool lists(std::string_view entitlement, std::string_view value);
};

} // namespace fernlow::platform
