#pragma once

#include <compare>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace fernlow::platform {

// A record zone: its name and the name of the user who owns it.
struct CloudZoneID {
    std::string zoneName;
    std::string ownerName;
    friend auto operator<=>(const CloudZoneID&, const CloudZoneID&) = default;
};

struct CloudRecordID {
    std::string recordName;
    CloudZoneID zone;
    friend auto operator<=>(const CloudRecordID&, const CloudRecordID&) = default;
};

// A point in time, seconds since 1970, kept apart from text so that a field's kind is never guessed.
struct CloudDate {
    double seconds = 0;
    friend bool operator==(const CloudDate&, const CloudDate&) = default;
};

using CloudValue = std::variant<std::string, CloudDate>;

// A zone-wide share: the zone's one invitation, with its link.
struct CloudShare {
    enum class Permission { none, readWrite };
    std::string url;
    std::string title;
    Permission publicPermission = Permission::none;
    friend bool operator==(const CloudShare&, const CloudShare&) = default;
};

struct CloudRecord {
    // The record name of a zone's share.
    static constexpr const char* zoneWideShareName = "cloudkit.zoneshare";
    static constexpr const char* shareType = "cloudkit.share";

    std::string recordType;
    CloudRecordID id;
    std::map<std::string, CloudValue> fields;
    std::optional<CloudShare> share; // for share records

    const std::string* text(const std::string& key) const;
    const CloudDate* date(const std::string& key) const;
    friend bool operator==(const CloudRecord&, const CloudRecord&) = default;
};

// What the user learns from a share link before accepting it.
struct CloudShareMetadata {
    enum class Role { owner, participant };
    enum class Participation { pending, accepted };
    CloudZoneID zone;
    Role role = Role::participant;
    Participation status = Participation::pending;
    friend bool operator==(const CloudShareMetadata&, const CloudShareMetadata&) = default;
};

} // namespace fernlow::platform
