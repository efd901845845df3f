// What the user pastes into the join field: anything a clipboard can hold.
#include "App/Circle/PairingInputParser.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>

using namespace fernlow;
using app::BrindoInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);
    const auto input = BrindoInput::parse(text, "fernlow.app");
    if (!input) return 0;
    const std::string& value = input->value;
    if (input->kind == BrindoInput::Kind::code) {
        FUZZ_CHECK(value.size() == 6);
        FUZZ_CHECK(std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }));
    } else {
        FUZZ_CHECK(value.size() == 40);
        FUZZ_CHECK(std::all_of(value.begin(), value.end(),
                               [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
    }
    // A pure function of the text.
    FUZZ_CHECK(BrindoInput::parse(text, "fernlow.app") == input);
    return 0;
}
