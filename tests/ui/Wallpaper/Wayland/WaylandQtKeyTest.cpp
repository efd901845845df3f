// The keys of a Wayland keyboard as the note bar's Qt widgets read them.

#include "Wallpaper/Hosting/Wayland/WaylandQtKey.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace fernlow::wallpaper {
namespace {

TEST(WaylandQtKeyTest, KeysymsBecomeTheQtKeysTheWidgetsCompareWith) {
    struct Case {
        std::uint32_t keysym;
        std::string text;
        int key;
    };
    const Case cases[] = {
        // A letter's key is its capital, typed in either case.
        {XKB_KEY_z, "z", Qt::Key_Z},
        {XKB_KEY_Z, "Z", Qt::Key_Z},
        {XKB_KEY_1, "1", Qt::Key_1},
        {XKB_KEY_space, " ", Qt::Key_Space},
        {XKB_KEY_Escape, "", Qt::Key_Escape},
        {XKB_KEY_Return, "", Qt::Key_Return},
        {XKB_KEY_ISO_Left_Tab, "", Qt::Key_Backtab},
        {XKB_KEY_F5, "", Qt::Key_F5},
        {XKB_KEY_Control_L, "", Qt::Key_Control},
        // The keypad's digits are the digits.
        {XKB_KEY_KP_2, "2", Qt::Key_2},
        // Latin-1 and beyond: the capital of the character.
        {XKB_KEY_adiaeresis, "\xc3\xa4", Qt::Key_Adiaeresis},
        {XKB_KEY_Cyrillic_a, "\xd0\xb0", 0x410},
        // A key that types nothing and that Qt has no name for.
        {0x1008ff12, "", Qt::Key_unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(WaylandQtKey::key(c.keysym, c.text), c.key) << std::hex << c.keysym;
}

TEST(WaylandQtKeyTest, AKeyEventCarriesTheModifiersAndTheText) {
    platform::WaylandKeyEvent press;
    press.kind = platform::WaylandKeyEvent::Kind::press;
    press.keysym = XKB_KEY_z;
    press.control = true;
    std::unique_ptr<QKeyEvent> event = WaylandQtKey::event(press);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->type(), QEvent::KeyPress);
    EXPECT_EQ(event->key(), Qt::Key_Z);
    EXPECT_EQ(event->modifiers(), Qt::ControlModifier);

    platform::WaylandKeyEvent keypad;
    keypad.kind = platform::WaylandKeyEvent::Kind::release;
    keypad.keysym = XKB_KEY_KP_1;
    keypad.text = "1";
    event = WaylandQtKey::event(keypad);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->type(), QEvent::KeyRelease);
    EXPECT_EQ(event->modifiers(), Qt::KeypadModifier);
    EXPECT_EQ(event->text(), QString("1"));

    platform::WaylandKeyEvent enter;
    enter.kind = platform::WaylandKeyEvent::Kind::enter;
    EXPECT_EQ(WaylandQtKey::event(enter), nullptr);
}

} // namespace
} // namespace fernlow::wallpaper
