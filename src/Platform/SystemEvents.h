#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

namespace fernlow::platform {

// The state of the machine and the login that decides whether the desktop meadow may run: the screens going to sleep
// and waking, the screen locking and unlocking, this login becoming or ceasing to be the active one on the console,
// and the power and heat limits. Observers are called on the main thread.
class SystemEvents {
public:
    enum class Event {
        sleep,           // the screens are going dark (the machine is about to sleep)
        wake,            // the screens are back
        lock,            // the screen was locked
        unlock,          // the screen was unlocked
        sessionActive,   // this login became the one on the console
        sessionInactive, // another login took the console
        powerChanged,    // lowPowerMode() may have changed
        thermalChanged,  // thermalState() may have changed
    };

    // How hot the machine runs, from no limits at all to the state where everything that can back off should.
    enum class ThermalState { normal, fair, serious, critical };

    using ObserverId = std::uint64_t;
    using Observer = std::function<void(Event)>;

    virtual ~SystemEvents() = default;

    // Calls the observer with every event from now on, until it is removed.
    ObserverId observe(Observer observer);
    void removeObserver(ObserverId id);

    // The user asked the machine to save power.
    virtual bool lowPowerMode() const = 0;
    virtual ThermalState thermalState() const = 0;

protected:
    // Calls every observer with the event; an observer may remove itself or another one while it runs.
    void deliver(Event event);

private:
    ObserverId nextId_ = 1;
    std::map<ObserverId, Observer> observers_;
};

// "sleep", "wake", "lock", ...: for the log.
std::string_view eventName(SystemEvents::Event event);
// "normal", "fair", "serious", "critical".
std::string_view rawValue(SystemEvents::ThermalState state);

} // namespace fernlow::platform
