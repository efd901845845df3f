/*
 * Reads the process's processor clock and joins seconds and nanoseconds into one double, 0 on
 * failure.
 */
#include "Wallpaper/Pacing/ProcessorTime.h"

#include <ctime>

namespace fernlow::wallpaper {

double processorSeconds() {
    timespec time{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time) != 0) return 0;
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

} // namespace fernlow::wallpaper
