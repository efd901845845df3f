#pragma once

#include "Platform/Result.h"

#include <QDBusConnection>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QDBusMessage;
class QObject;

namespace fernlow::platform {

// Notices the user must see, through the desktop's notification server (org.freedesktop.Notifications on the
// session bus), which every desktop has, tray or not. Calls never wait: the answer comes back on the main thread.
// Main thread only.
class DesktopNotifications {
public:
    struct Notice {
        std::string title;
        std::string body;
        // How long the server shows it, in milliseconds; -1 leaves it to the server.
        int timeoutMs = -1;
    };
    using Done = std::function<void(Result<std::uint32_t>)>;

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus());
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    // Sends the notice; done gets the server's id for it, or why no server took it (no session bus, no server, an
    // error answer). Nothing is called once this object is gone.
    void send(const Notice& notice, Done done);

    // The Notify call for a notice: the program's name and icon, no actions, and the desktop entry as a hint so that
    // the server groups it with the program.
    static QDBusMessage message(const Notice& notice);

private:
    QDBusConnection bus_;
    std::unique_ptr<QObject> context_;
};

} // namespace fernlow::platform
