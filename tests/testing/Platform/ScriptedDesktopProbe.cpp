/*
 * Answers three kinds of desktop read from one front-to-back list of windows, counting each call
 * before deciding whether it fails, so failed reads count too.
 */
#include "Platform/ScriptedDesktopProbe.h"

#include <algorithm>

namespace fernlow::platform {

std::optional<std::vector<DesktopProbe::Window>> ScriptedDesktopProbe::windows() {
    ++listReads_;
    if (listUnreadable_) return std::nullopt;
    std::vector<Window> listed;
    for (const Window& w : windows_) {
        // A window without a layer stays listed; one at layer -1 is dropped here, yet window() and
        // windowAt() can still find it.
        if (w.layer && *w.layer < 0) continue;
        listed.push_back(w);
    }
    return listed;
}

std::optional<DesktopProbe::Window> ScriptedDesktopProbe::window(WindowId id) {
    ++recordReads_;
    if (unreadable_.contains(id)) return std::nullopt;
    auto found = std::find_if(windows_.begin(), windows_.end(), [id](const Window& w) { return w.id == id; });
    if (found == windows_.end()) return std::nullopt;
    return *found;
}

DesktopProbe::Hit ScriptedDesktopProbe::windowAt(Point point, std::optional<WindowId> below) {
    ++pointQueries_;
    if (pointQueriesFail_) return Hit::failed();
    auto from = windows_.begin();
    if (below) {
        from = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.id == *below; });
        // An unknown starting window is a failure, not an empty point. With windows 1, 2, 3 and
        // below = 2, the search starts at 3.
        if (from == windows_.end()) return Hit::failed();
        ++from;
    }
    for (auto it = from; it != windows_.end(); ++it) {
        if (it->bounds && it->bounds->contains(point)) return Hit::window(it->id);
    }
    return Hit::nothing();
}

} // namespace fernlow::platform
