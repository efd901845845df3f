// The records of a shared pasture as members publish them (members, nudges, the flower book, touches), in both
// date forms the stores use. The first byte picks the record, the rest is its JSON.
#include "Records/CircleMember.h"
#include "Records/CircleNudge.h"
#include "Records/FlowerBook.h"
#include "Records/Touch.h"
#include "fuzz/FuzzCheck.h"

using namespace fernlow;
using namespace fernlow::circle;

namespace {

template <class Record, class Read, class Write>
void roundTrip(const nlohmann::json& json, bool exact, Read read, Write write) {
    const auto first = read(json);
    if (!first) return;
    const auto written = fuzz::throughText(write(first.value()));
    if (!written) return;
    const auto second = read(*written);
    FUZZ_CHECK(second.ok());
    if (exact) FUZZ_CHECK(second.value() == first.value());
    // Dates in the reference form move by the offset to 1970 and back, which may round a date's last bit once;
    // from then on it comes back as itself.
    const auto rewritten = fuzz::throughText(write(second.value()));
    FUZZ_CHECK(rewritten.has_value());
    const auto third = read(*rewritten);
    FUZZ_CHECK(third.ok());
    FUZZ_CHECK(third.value() == second.value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto json = fuzz::json(fuzz::text(data + 1, size - 1));
    if (!json) return 0;
    const DateForm form = (data[0] & 1) ? DateForm::secondsSinceReferenceDate : DateForm::secondsSince1970;
    switch ((data[0] >> 1) % 4) {
    case 0:
        roundTrip<CircleMember>(
            *json, form == DateForm::secondsSince1970,
            [form](const nlohmann::json& j) { return CircleMember::fromJson(j, form); },
            [form](const CircleMember& m) { return m.toJson(form); });
        break;
    case 1:
        roundTrip<CircleNudge>(
            *json, form == DateForm::secondsSince1970,
            [form](const nlohmann::json& j) { return CircleNudge::fromJson(j, form); },
            [form](const CircleNudge& n) { return n.toJson(form); });
        break;
    case 2:
        roundTrip<FlowerBook>(
            *json, true, [](const nlohmann::json& j) { return FlowerBook::fromJson(j); },
            [](const FlowerBook& b) { return b.toJson(); });
        break;
    default:
        roundTrip<Touch>(
            *json, true, [](const nlohmann::json& j) { return Touch::fromJson(j); },
            [](const Touch& t) { return t.toJson(); });
        break;
    }
    return 0;
}
