// A member's sheep look, as it comes in the member's record.
#include "SceneBase/SheepLook.h"
#include "fuzz/FuzzCheck.h"

using namespace fernlow;
using scene::SheepLook;

// A look that parses must give a portrait string and come back equal once its JSON is written and
// read again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = fuzz::json(fuzz::text(data, size));
    if (!json) return 0;
    const auto look = SheepLook::fromJson(*json);
    if (!look) return 0;
    (void)look.value().needsPortrait();
    const std::string portrait = look.value().portrait();
    FUZZ_CHECK(!portrait.empty() && portrait[0] == 'a');
    const auto written = fuzz::throughText(look.value().toJson());
    // A look that was read must also be writable, so a failed write fails here instead of ending
    // the run.
    FUZZ_CHECK(written.has_value());
    const auto again = SheepLook::fromJson(*written);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.value() == look.value());
    return 0;
}
