/*
 * Each setter stores its value before announcing it, so listeners read the new state; setting an
 * unchanged value announces too.
 */
#include "Platform/ScriptedSystemEvents.h"

namespace fernlow::platform {

void ScriptedSystemEvents::setLowPowerMode(bool on) {
    lowPower_ = on;
    deliver(Event::powerChanged);
}

void ScriptedSystemEvents::setThermalState(ThermalState state) {
    thermal_ = state;
    deliver(Event::thermalChanged);
}

} // namespace fernlow::platform
