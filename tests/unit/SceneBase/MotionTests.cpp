#include "SceneBase/Motion.h"

#include "Platform/ReduceMotionSource.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

TEST(Motion, ReadOnceThenKeptCurrentByTheWatcher) {
    Motion::setSource(nullptr);
    EXPECT_FALSE(Motion::reduced()); // no source: motion is not reduced

    platform::MemoryReduceMotionSource source(true);
    Motion::setSource(&source);
    EXPECT_TRUE(Motion::reduced());
    source.set(false);
    EXPECT_TRUE(Motion::reduced()); // not watched yet: the first reading stays

    Motion::watch();
    Motion::watch();
    source.set(false);
    EXPECT_FALSE(Motion::reduced());
    source.set(true);
    EXPECT_TRUE(Motion::reduced());

    Motion::setSource(nullptr);
    source.set(false);
    EXPECT_FALSE(Motion::reduced());
}

} // namespace
} // namespace fernlow::scene
