// The days with friends as the user defaults keep them: a damaged or hostile value must not stop the program.
#include "Records/Calendar.h"
#include "Records/TimeZone.h"
#include "Platform/MemoryDefaults.h"
#include "Scene/Settings/CompanionDays.h"
#include "fuzz/FuzzCheck.h"

using namespace fernlow;
using scene::CompanionDays;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);
    if (const auto days = CompanionDays::decode(text)) {
        if (const auto written = CompanionDays::encode(*days)) {
            const auto again = CompanionDays::decode(*written);
            FUZZ_CHECK(again.has_value());
            FUZZ_CHECK(*again == *days);
            FUZZ_CHECK(CompanionDays::encode(*again) == written);
        }
    }

    // Loading it as stored, and rolling it to a day: the history kept is at most a week, whatever was stored.
    platform::MemoryDefaults defaults;
    defaults.set(CompanionDays::storageKey, platform::DefaultsValue(platform::Data(data, data + size)));
    CompanionDays loaded(defaults, circle::Calendar(circle::TimeZone::utc()), 1.8e9);
    FUZZ_CHECK(loaded.days().size() <= CompanionDays::keptDays);
    const auto week = loaded.week(1.8e9);
    FUZZ_CHECK(week.size() == CompanionDays::keptDays);
    loaded.event(true, 1.8e9);
    FUZZ_CHECK(loaded.days().size() <= CompanionDays::keptDays);
    return 0;
}
