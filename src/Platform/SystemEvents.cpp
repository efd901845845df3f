#include "Platform/SystemEvents.h"

#include <vector>

namespace fernlow::platform {

SystemEvents::ObserverId SystemEvents::observe(Observer observer) {
    ObserverId id = nextId_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void SystemEvents::removeObserver(ObserverId id) { observers_.erase(id); }

void SystemEvents::deliver(Event event) {
    // Walk a copy of the ids, so that an observer that removes itself (or another) does not break the walk, and one
    // removed by an earlier observer is not called any more.
    std::vector<ObserverId> ids;
    ids.reserve(observers_.size());
    for (const auto& [id, observer] : observers_) ids.push_back(id);
    for (ObserverId id : ids) {
        auto found = observers_.find(id);
        if (found == observers_.end()) continue;
        Observer observer = found->second;
        observer(event);
    }
}

std::string_view eventName(SystemEvents::Event event) {
    switch (event) {
    case SystemEvents::Event::sleep: return "sleep";
    case SystemEvents::Event::wake: return "wake";
    case SystemEvents::Event::lock: return "lock";
    case SystemEvents::Event::unlock: return "unlock";
    case SystemEvents::Event::sessionActive: return "sessionActive";
    case SystemEvents::Event::sessionInactive: return "sessionInactive";
    case SystemEvents::Event::powerChanged: return "powerChanged";
    case SystemEvents::Event::thermalChanged: return "thermalChanged";
    }
    return "unknown";
}

std::string_view rawValue(SystemEvents::ThermalState state) {
    switch (state) {
    case SystemEvents::ThermalState::normal: return "normal";
    case SystemEvents::ThermalState::fair: return "fair";
    case SystemEvents::ThermalState::serious: return "serious";
    case SystemEvents::ThermalState::critical: return "critical";
    }
    return "normal";
}

} // namespace fernlow::platform
