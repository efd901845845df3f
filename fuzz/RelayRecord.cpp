// A record kept on the relay, as a member's link hands it over once opened.
#include "Circle/Relay/RelayRecord.h"
#include "fuzz/FuzzCheck.h"

using namespace fernlow;
using circle::RelayRecord;

// A decoded record must come back equal after encoding and decoding again; input that does not
// decode, or a record that does not encode, ends the run without a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto record = RelayRecord::decode(fuzz::text(data, size));
    if (!record) return 0;
    if (const auto* thread = std::get_if<RelayRecord::Thread>(&record->body)) {
        FUZZ_CHECK(RelayRecord::threadReads(thread->wire));
        FUZZ_CHECK(RelayRecord::threadFrom(thread->wire) != RelayRecord::threadTo(thread->wire));
    }
    const auto bytes = record->encoded();
    if (!bytes) return 0;
    const auto again = RelayRecord::decode(*bytes);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *record);
    // Compares two encodings, not the input, which may be spelled differently.
    FUZZ_CHECK(again->encoded() == bytes);
    return 0;
}
