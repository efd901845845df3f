// The settings file as it lies on disk: anything the user, another program or a broken disk left there.
#include "Platform/DefaultsFileFormat.h"
#include "fuzz/FuzzCheck.h"

using namespace fernlow;
using platform::DefaultsFileFormat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto values = DefaultsFileFormat::decode(fuzz::text(data, size));
    if (!values) return 0;
    // Every value comes back exactly as it was read (compared as written, since a stored NaN equals nothing).
    const std::string written = DefaultsFileFormat::encode(values.value());
    const auto again = DefaultsFileFormat::decode(written);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.value().size() == values.value().size());
    FUZZ_CHECK(DefaultsFileFormat::encode(again.value()) == written);
    return 0;
}
