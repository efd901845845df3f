#pragma once

#include "Platform/SystemEvents.h"

namespace fernlow::platform {

// System events that a test sends by hand. Changing the power or heat state also announces it, as the system would.
class ScriptedSystemEvents : public SystemEvents {
public:
    void send(Event event) { deliver(event); }

    void setLowPowerMode(bool on);
    void setThermalState(ThermalState state);

    bool lowPowerMode() const override { return lowPower_; }
    ThermalState thermalState() const override { return thermal_; }

private:
    bool lowPower_ = false;
    ThermalState thermal_ = ThermalState::normal;
};

} // namespace fernlow::platform
