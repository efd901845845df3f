/*
 * Sends scripted events by hand to check that observers hear them in order until removed, even
 * when the removal happens inside a callback.
 */
#include "Platform/ScriptedSystemEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace fernlow::platform {
namespace {

using Event = SystemEvents::Event;

TEST(SystemEventsTest, ObserversHearEventsUntilRemoved) {
    ScriptedSystemEvents events;
    std::vector<Event> heard;
    auto id = events.observe([&](Event e) { heard.push_back(e); });
    events.send(Event::lock);
    // The setter itself sends powerChanged; the test does not send it.
    events.setLowPowerMode(true);
    events.removeObserver(id);
    events.send(Event::unlock);
    EXPECT_EQ(heard, (std::vector<Event>{Event::lock, Event::powerChanged}));
    EXPECT_TRUE(events.lowPowerMode());
}

TEST(SystemEventsTest, AnObserverMayRemoveAnotherWhileEventsAreDelivered) {
    ScriptedSystemEvents events;
    int secondCalls = 0;
    SystemEvents::ObserverId second = 0;
    // The id is captured by reference because the second observer registers later. On wake this
    // removes an id that is already gone.
    events.observe([&](Event) { events.removeObserver(second); });
    second = events.observe([&](Event) { ++secondCalls; });
    events.send(Event::sleep);
    events.send(Event::wake);
    EXPECT_EQ(secondCalls, 0);
}

} // namespace
} // namespace fernlow::platform
