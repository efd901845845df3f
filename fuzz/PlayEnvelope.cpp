// An opened frame's plaintext as the live link reads it: the envelope's JSON, with its play event and capability
// block. What reads must write back to the same value, and what is sealed must open to the same text.
#include "Wire/PlayEventWire.h"
#include "Wire/PlayWire.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>

using namespace fernlow;
using circle::PlayEventWire;
using circle::PlayWire;

namespace {

void envelope(const nlohmann::json& json) {
    const auto read = PlayWire::Envelope::fromJson(json);
    if (!read) return;
    const PlayWire::Envelope& first = read.value();
    // A value the program cannot write (a time that is no number) is refused by the writer, not here.
    const auto text = PlayWire::envelopeText(first);
    if (!text) return;
    const auto again = fuzz::json(text.value());
    FUZZ_CHECK(again.has_value());
    const auto second = PlayWire::Envelope::fromJson(*again);
    FUZZ_CHECK(second.ok());
    FUZZ_CHECK(second.value() == first);
    FUZZ_CHECK(PlayEventWire::valid(second.value().event) == PlayEventWire::valid(first.event));

    static const PlayWire wire("0B7E1E2A-91C3-4D4E-8F00-5A5A5A5A5A5A");
    const auto sealed = wire.seal(first);
    if (!sealed) return;
    if (sealed.value().size() > PlayWire::maxFrame) return;
    const auto opened = wire.open(sealed.value());
    FUZZ_CHECK(opened.has_value());
    FUZZ_CHECK(std::string(opened->begin(), opened->end()) == text.value());
}

// A number too large for a float reads as infinite, which no writer can put in JSON; such an event is never valid
// and never sent on.
bool writable(const circle::PlayEvent& event) {
    return std::isfinite(event.x) && std::isfinite(event.y) && std::isfinite(event.force) &&
           (!event.interval || std::isfinite(*event.interval));
}

void event(const nlohmann::json& json) {
    const auto read = PlayEventWire::fromJson(json);
    if (!read) return;
    if (!writable(read.value())) {
        FUZZ_CHECK(!PlayEventWire::valid(read.value()));
        return;
    }
    const auto written = fuzz::throughText(PlayEventWire::toJson(read.value()));
    if (!written) return;
    const auto second = PlayEventWire::fromJson(*written);
    FUZZ_CHECK(second.ok());
    FUZZ_CHECK(second.value() == read.value());
    const bool valid = PlayEventWire::valid(read.value());
    if (valid && read.value().handwriting) FUZZ_CHECK(PlayEventWire::noteBytesValid(*read.value().handwriting));
    if (valid && read.value().interval) FUZZ_CHECK(std::isfinite(*read.value().interval));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = fuzz::json(fuzz::text(data, size));
    if (!json) return 0;
    envelope(*json);
    event(*json);
    return 0;
}
