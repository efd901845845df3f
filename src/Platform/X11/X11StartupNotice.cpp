/*
 * Builds the message that ends a launcher's startup sequence, cuts it into 20-byte pieces and
 * sends them to the root window. endOnApplicationDisplay() finds Qt's display and hands over to
 * end(), which checks the identifier before the message is built and broadcast. Nothing is kept
 * between calls.
 */
#include "Platform/X11/X11StartupNotice.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

namespace fernlow::platform {

bool X11StartupNotice::isStartupId(std::string_view id) {
    if (id.empty() || id.size() > maxIdLength) return false;
    // The cast matters where char is signed: bytes of UTF-8 text above 0x7f would be negative
    // there and fail the comparison with 0x20.
    return std::all_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
}

std::string X11StartupNotice::removeMessage(std::string_view startupId) {
    std::string message = "remove: ID=\"";
    for (const char c : startupId) {
        if (c == '"' || c == '\\') message.push_back('\\');
        message.push_back(c);
    }
    message.push_back('"');
    return message;
}

std::vector<std::array<char, 20>> X11StartupNotice::chunks(std::string_view message) {
    std::vector<std::array<char, 20>> result;
    // The terminating NUL is part of the message: it tells the receiver where the message ends.
    const std::size_t total = message.size() + 1;
    // A message of 19 bytes fits one chunk with its NUL; one of 20 bytes makes total 21 and so
    // needs a second chunk.
    for (std::size_t offset = 0; offset < total; offset += 20) {
        std::array<char, 20> chunk{};
        // When only the NUL is left, nothing is copied and the zeroed chunk supplies it.
        if (offset < message.size())
            std::memcpy(chunk.data(), message.data() + offset, std::min<std::size_t>(20, message.size() - offset));
        result.push_back(chunk);
    }
    return result;
}

bool X11StartupNotice::broadcast(Display* display, std::string_view message) {
    if (!display) return false;
    const ::Window root = DefaultRootWindow(display);
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    bool first = true;
    for (const auto& chunk : chunks(message)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.message_type = first ? begin : more;
        event.xclient.display = display;
        event.xclient.window = root;
        event.xclient.format = 8;
        std::memcpy(event.xclient.data.b, chunk.data(), chunk.size());
        XSendEvent(display, root, False, PropertyChangeMask, &event);
        first = false;
    }
    // XSendEvent only queues the events in Xlib's buffer; without the flush they could stay there.
    XFlush(display);
    return true;
}

bool X11StartupNotice::end(Display* display, std::string_view startupId) {
    if (!isStartupId(startupId)) return false;
    return broadcast(display, removeMessage(startupId));
}

bool X11StartupNotice::endOnApplicationDisplay(std::string_view startupId) {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && end(x11->display(), startupId);
}

} // namespace fernlow::platform
