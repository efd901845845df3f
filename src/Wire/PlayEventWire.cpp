#include "Wire/PlayEventWire.h"

#include "Records/GlassDrawing.h"

#include <nlohmann/json.hpp>

namespace fernlow::circle {

// The event's limits and JSON form belong to the record itself, which the scenes check too; the wire only names them
// where the link seals and opens envelopes.
bool PlayEventWire::noteBytesValid(std::span<const std::uint8_t> bytes) { return GlassDrawing::fromBytes(bytes).has_value(); }

bool PlayEventWire::valid(const PlayEvent& event) { return event.valid(); }

nlohmann::json PlayEventWire::toJson(const PlayEvent& event) { return event.toJson(); }

platform::Result<PlayEvent> PlayEventWire::fromJson(const nlohmann::json& json) { return PlayEvent::fromJson(json); }

} // namespace fernlow::circle
