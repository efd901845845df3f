/*
 * Holds the process-wide hooks, built on the first call with each one unset.
 */
#include "Wallpaper/Notes/NotePasture.h"

namespace fernlow::wallpaper {

NotePasture& NotePasture::shared() {
    static NotePasture hooks;
    return hooks;
}

} // namespace fernlow::wallpaper
