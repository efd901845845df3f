/*
 * Translates a Wayland key event into the Qt event a widget would get from its own window system.
 * The event builder drops what is neither press nor release, then combines the key code, the
 * modifiers and the typed text. Nothing is kept between calls, so each event is translated from
 * its own fields alone.
 */
#include "Wallpaper/Hosting/Wayland/WaylandQtKey.h"

#include <QString>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <utility>

namespace fernlow::wallpaper {

namespace {

// Keys that type nothing, and the keypad's, which type what the main keys do.
constexpr std::pair<std::uint32_t, int> named[] = {
    {XKB_KEY_Escape, Qt::Key_Escape},       {XKB_KEY_Return, Qt::Key_Return},
    {XKB_KEY_KP_Enter, Qt::Key_Enter},      {XKB_KEY_BackSpace, Qt::Key_Backspace},
    {XKB_KEY_Tab, Qt::Key_Tab},             {XKB_KEY_ISO_Left_Tab, Qt::Key_Backtab},
    {XKB_KEY_Delete, Qt::Key_Delete},       {XKB_KEY_Insert, Qt::Key_Insert},
    {XKB_KEY_Home, Qt::Key_Home},           {XKB_KEY_End, Qt::Key_End},
    {XKB_KEY_Left, Qt::Key_Left},           {XKB_KEY_Right, Qt::Key_Right},
    {XKB_KEY_Up, Qt::Key_Up},               {XKB_KEY_Down, Qt::Key_Down},
    {XKB_KEY_Page_Up, Qt::Key_PageUp},      {XKB_KEY_Page_Down, Qt::Key_PageDown},
    {XKB_KEY_Shift_L, Qt::Key_Shift},       {XKB_KEY_Shift_R, Qt::Key_Shift},
    {XKB_KEY_Control_L, Qt::Key_Control},   {XKB_KEY_Control_R, Qt::Key_Control},
    {XKB_KEY_Alt_L, Qt::Key_Alt},           {XKB_KEY_Alt_R, Qt::Key_Alt},
    {XKB_KEY_Super_L, Qt::Key_Meta},        {XKB_KEY_Super_R, Qt::Key_Meta},
    {XKB_KEY_Caps_Lock, Qt::Key_CapsLock},  {XKB_KEY_Menu, Qt::Key_Menu},
    {XKB_KEY_KP_Space, Qt::Key_Space},      {XKB_KEY_KP_Add, Qt::Key_Plus},
    {XKB_KEY_KP_Subtract, Qt::Key_Minus},   {XKB_KEY_KP_Multiply, Qt::Key_Asterisk},
    {XKB_KEY_KP_Divide, Qt::Key_Slash},     {XKB_KEY_KP_Decimal, Qt::Key_Period},
};

// The keypad's keysyms lie in one run from the space to the equals sign, with Enter, the operators
// and the digits between them.
bool onKeypad(std::uint32_t keysym) { return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal; }

} // namespace

// Tries the table first, then the digit and function key runs, then Latin-1, and falls back on the
// text last. The small letter a, keysym 0x61, is not in the table or the runs and comes out as
// 0x41, which is Qt::Key_A.
int WaylandQtKey::key(std::uint32_t keysym, const std::string& text) {
    for (const auto& [sym, key] : named) {
        if (sym == keysym) return key;
    }
    // Both runs are consecutive on either side, so an offset is enough: the keypad's 7 is 7 past
    // its 0 and gives Qt::Key_7.
    if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9) return Qt::Key_0 + static_cast<int>(keysym - XKB_KEY_KP_0);
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F24) return Qt::Key_F1 + static_cast<int>(keysym - XKB_KEY_F1);
    // Latin-1 keysyms are their characters; Qt names a letter's key by its capital.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return QChar(static_cast<char16_t>(keysym)).toUpper().unicode();
    // Beyond Latin-1, the character it types stands for the key.
    if (!text.empty()) {
        // Going through UCS-4 keeps a character outside the basic plane whole, where UTF-16 would
        // split it in two. Only the first character counts: a Cyrillic small zhe, U+0436, gives
        // U+0416.
        const QString typed = QString::fromStdString(text);
        if (!typed.isEmpty()) return static_cast<int>(typed.toUpper().toUcs4().value(0));
    }
    return Qt::Key_unknown;
}

Qt::KeyboardModifiers WaylandQtKey::modifiers(const platform::WaylandKeyEvent& event) {
    Qt::KeyboardModifiers held = Qt::NoModifier;
    if (event.shift) held |= Qt::ShiftModifier;
    if (event.control) held |= Qt::ControlModifier;
    if (event.alt) held |= Qt::AltModifier;
    if (event.super) held |= Qt::MetaModifier;
    // The keypad flag comes from the keysym, not from a held key; it is what tells the keypad's 7
    // from the main one, as both have the same key code.
    if (onKeypad(event.keysym)) held |= Qt::KeypadModifier;
    return held;
}

std::unique_ptr<QKeyEvent> WaylandQtKey::event(const platform::WaylandKeyEvent& event) {
    using Kind = platform::WaylandKeyEvent::Kind;
    if (event.kind != Kind::press && event.kind != Kind::release) return nullptr;
    return std::make_unique<QKeyEvent>(event.kind == Kind::press ? QEvent::KeyPress : QEvent::KeyRelease,
                                       key(event.keysym, event.text), modifiers(event),
                                       QString::fromStdString(event.text));
}

} // namespace fernlow::wallpaper
