// What the relay sends a member's live link: its words and stamped frames ("milliseconds:sealed text"). A line that
// starts with the byte 0x01 is sealed here with the room's key first, so that the fuzzer reaches the envelope,
// record and peer handling behind the seal; any other line goes to the link as it is. Whatever arrives, the link
// delivers only valid events of the members it allows and keeps its peer tables within bounds.
#include "Circle/Link/LiveLink.h"
#include "Circle/Link/PathWatch.h"
#include "Wire/PlayEventWire.h"
#include "Wire/PlayWire.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/PathMonitor.h"
#include "Platform/ScriptedWebSocket.h"
#include "fuzz/FuzzCheck.h"

#include <memory>

using namespace fernlow;
using namespace fernlow::circle;

namespace {

constexpr const char* secret = "0B7E1E2A-91C3-4D4E-8F00-5A5A5A5A5A5A";

bool allowed(const std::string& member) { return member == "iris" || member == "rose"; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::ManualRunLoop loop(1.7e9);
    platform::RunLoop::setMain(&loop);
    {
        platform::MemoryDefaults defaults;
        PathWatch watch(std::make_unique<platform::ManualPathMonitor>());
        auto client = std::make_shared<platform::ScriptedWebSocketClient>();
        auto link = std::make_shared<LiveLink>("daisy", secret, LiveLink::Config{"wss://relay.example/v2", "ticket"},
                                               client, &watch, &defaults);
        link->allows = allowed;
        link->jitter = [] { return 1.0; };
        link->onEvent = [](const PlayEvent& event, double stamp, bool own) {
            FUZZ_CHECK(PlayEventWire::valid(event));
            FUZZ_CHECK(std::isfinite(stamp));
            if (!own) FUZZ_CHECK(allowed(event.from));
        };
        link->onRecord = [](std::span<const std::uint8_t> record, double stamp) {
            FUZZ_CHECK(record.size() <= LiveLink::maxMessage);
            FUZZ_CHECK(std::isfinite(stamp));
        };
        link->start();
        const PlayWire wire(secret);

        const auto all = fuzz::text(data, size);
        std::size_t at = 0;
        while (at <= all.size()) {
            const std::size_t end = std::min(all.find('\n', at), all.size());
            const auto line = all.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line[0] == '\x01') {
                const auto body = line.substr(1);
                const auto sealed =
                    wire.sealBytes({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
                if (sealed) link->receive("1700000000000:" + sealed.value());
            } else {
                link->receive(line);
            }
            loop.runPending();
            FUZZ_CHECK(link->sessions().size() <= 2);
            FUZZ_CHECK(link->features().size() <= 2);
            for (const auto& [member, session] : link->sessions()) FUZZ_CHECK(allowed(member));
        }
        link->stop(0);
        loop.runPending();
    }
    platform::RunLoop::setMain(nullptr);
    return 0;
}
