// The relay's configuration file.
#include "RelayServer/RelayConfig.h"
#include "fuzz/FuzzCheck.h"

using namespace fernlow;
using relay::RelayConfig;

// Text the parser refuses ends the run; the checks bind only a configuration it accepts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto config = RelayConfig::parse(fuzz::text(data, size));
    if (!config) return 0;
    const RelayConfig& c = config.value();
    // No key at all passes, but a key of 31 bytes fails.
    FUZZ_CHECK(c.serverKey.empty() || c.serverKey.size() >= 32);
    FUZZ_CHECK(c.limits.messageBytes > 0);
    (void)RelayConfig::isLoopback(c.address);
    return 0;
}
