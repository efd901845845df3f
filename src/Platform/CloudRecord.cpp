/*
 * Looks up a record's field by key and kind. The result points into the record's own map, and is
 * null both for a missing key and for a field of the other kind.
 */
#include "Platform/CloudRecord.h"

namespace fernlow::platform {

const std::string* CloudRecord::text(const std::string& key) const {
    const auto found = fields.find(key);
    return found == fields.end() ? nullptr : std::get_if<std::string>(&found->second);
}

const CloudDate* CloudRecord::date(const std::string& key) const {
    const auto found = fields.find(key);
    return found == fields.end() ? nullptr : std::get_if<CloudDate>(&found->second);
}

} // namespace fernlow::platform
