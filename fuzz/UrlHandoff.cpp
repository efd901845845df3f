// The message a later start sends the running instance over its local socket.
#include "Platform/UrlHandoff.h"
#include "fuzz/FuzzCheck.h"

using namespace fernlow;
using platform::UrlHandoff;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto message = fuzz::text(data, size);
    const auto arguments = UrlHandoff::decode(message);
    if (!arguments) return 0;
    FUZZ_CHECK(UrlHandoff::withinLimits(*arguments));
    const std::string written = UrlHandoff::encode(*arguments);
    FUZZ_CHECK(written.size() <= UrlHandoff::maxMessageBytes);
    FUZZ_CHECK(UrlHandoff::decode(written) == arguments);
    return 0;
}
