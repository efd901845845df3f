#pragma once

#include "Circle/Hub/PastureStore.h"

#include <functional>
#include <optional>
#include <string>

namespace fernlow::circle {

// The pasture store of an iCloud-shared pasture. A Linux build carries no iCloud entitlement, so the hub never
// makes one and the interface hides the iCloud items; the type still answers the questions the hub asks of it.
class CloudBackend : public CircleBackend {
public:
    static constexpr std::string_view containerIdentifier = "iCloud.app.wendle.wallpaper";

    // Whether this build may use the iCloud pasture at all; asked once per process.
    static bool isAvailableInThisBuild();
    // The text shown for an error of a pasture operation that is neither a pasture nor a pairing error.
    static std::string describe(const platform::Error& error);
    // The iCloud error code of an error, or none for errors of other kinds.
    static std::optional<int> errorCode(const platform::Error& error);

    // The secret of the pasture's live link, none when it cannot be read.
    virtual void liveSecret(std::function<void(std::optional<std::string>)> done) = 0;
    // Ends (owner) or leaves (member) the pasture.
    virtual void leave(Done<void> done) = 0;
};

} // namespace fernlow::circle
