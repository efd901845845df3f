// The pairing service's reply to a six-digit code, and the pairing and relay group as they are kept once joined.
// The first byte picks the reader, the rest is its input.
#include "Circle/Relay/Pairing.h"
#include "Circle/Relay/PairingService.h"
#include "Circle/Relay/RelayKeep.h"
#include "fuzz/FuzzCheck.h"

using namespace fernlow;
using namespace fernlow::circle;

namespace {

template <class Record> void roundTrip(const nlohmann::json& json) {
    const auto read = Record::fromJson(json);
    if (!read) return;
    const auto written = fuzz::throughText(read.value().toJson());
    if (!written) return;
    const auto again = Record::fromJson(*written);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.value() == read.value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto body = fuzz::text(data + 1, size - 1);
    if (data[0] % 3 == 0) {
        const auto reply = PairingService::readReply(body);
        if (reply) {
            FUZZ_CHECK(!reply.value().access.empty());
            FUZZ_CHECK(reply.value().access.size() <= PairingService::maxAccessLength);
        }
        return 0;
    }
    const auto json = fuzz::json(body);
    if (!json) return 0;
    if (data[0] % 3 == 1) {
        roundTrip<Pairing>(*json);
    } else {
        roundTrip<RelayKeep>(*json);
    }
    return 0;
}
