/*
 * Answers questions about one member from the maps of the snapshot. An id without an entry reads
 * as nullopt or as offline, and no lookup adds an entry.
 */
#include "App/Companion/CompanionPasture.h"

namespace fernlow::app {

bool CompanionPasture::companionIsOnline(std::string_view id) const {
    // Presence is stored by companion key, so the member id is translated first.
    const auto key = companionKey(id);
    return key && onlineCompanions.contains(*key);
}

std::optional<std::string> CompanionPasture::companionKey(std::string_view id) const {
    const auto found = companionKeys.find(id);
    if (found == companionKeys.end()) return std::nullopt;
    return found->second;
}

std::optional<double> CompanionPasture::lastReport(std::string_view id) const {
    const auto found = lastReports.find(id);
    if (found == lastReports.end()) return std::nullopt;
    return found->second;
}

std::string CompanionPasture::playStatus() const { return circle::title(connectionState); }

} // namespace fernlow::app
