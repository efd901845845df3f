// A peer's capability block, as it comes inside a greeting's envelope.
#include "Wire/LinkFeatures.h"
#include "fuzz/FuzzCheck.h"

#include <cctype>

using namespace fernlow;
using circle::LinkFeatures;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = fuzz::json(fuzz::text(data, size));
    if (!json) return 0;
    const auto read = LinkFeatures::fromJson(*json);
    if (!read) return 0;
    const LinkFeatures& block = read.value();
    (void)block.compatible();
    (void)block.lists("ack");
    if (const auto shown = block.display()) {
        // What is shown to the user is a plain version number, whatever the peer sent.
        FUZZ_CHECK(!shown->empty() && shown->size() <= 4 * 5 + 3);
        for (const char c : *shown) FUZZ_CHECK(std::isdigit(static_cast<unsigned char>(c)) || c == '.');
    }
    const auto written = fuzz::throughText(block.toJson());
    if (!written) return 0;
    const auto second = LinkFeatures::fromJson(*written);
    FUZZ_CHECK(second.ok());
    FUZZ_CHECK(second.value() == block);
    return 0;
}
