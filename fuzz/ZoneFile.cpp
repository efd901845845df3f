// A compiled zone file, as the zone database on disk holds it.
#include "Records/Calendar.h"
#include "Records/TimeZone.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>

using namespace fernlow;
using circle::TimeZone;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The footer's rule on its own, as the reader takes it from the file's last line.
    if (const auto rule = TimeZone::Rule::parse(fuzz::text(data, size))) {
        for (const std::int64_t at : {std::int64_t(-2'200'000'000), std::int64_t(0), std::int64_t(1'700'000'000),
                                      std::int64_t(4'100'000'000), std::int64_t(253'402'300'799)}) {
            (void)rule->offset(at);
        }
    }

    const auto zone = TimeZone::fromZoneInfo("Fuzz/Zone", fuzz::text(data, size));
    if (!zone) return 0;
    FUZZ_CHECK(zone->identifier() == "Fuzz/Zone");
    for (const double at : {-1e12, -2.2e9, 0.0, 1.7e9, 4.1e9, 1e12}) {
        const int offset = zone->offset(at);
        const double moment = zone->moment(at + offset);
        FUZZ_CHECK(std::isfinite(moment));
    }
    // The days of the companion panels and the usage counters are cut by a calendar in the zone.
    const circle::Calendar calendar(*zone);
    for (const double at : {-2.2e9, 0.0, 1.7e9, 4.1e9}) {
        const double start = calendar.startOfDay(at);
        FUZZ_CHECK(std::isfinite(start));
        FUZZ_CHECK(std::isfinite(calendar.addingDays(1, at)) && std::isfinite(calendar.addingDays(-7, at)));
    }
    return 0;
}
