#pragma once

#include "Platform/Result.h"

#include <filesystem>
#include <string>

namespace fernlow::platform {

// Whether the program starts when the user logs in.
class LoginItem {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItem() = default;
    virtual Status status() const = 0;
    virtual Result<void> registerItem() = 0;
    virtual Result<void> unregisterItem() = 0;
};

// The XDG autostart entry: $XDG_CONFIG_HOME/autostart/<id>.desktop, which every freedesktop session starts at login
// and lists among its startup programs. The entry names the program by its absolute path and passes the flag that
// marks a start at login. The switch is on while any entry of that folder starts this program and is not turned off
// (Hidden=true, or X-GNOME-Autostart-enabled=false): the one written here even after the user edited it in the
// session's settings, and one the user made by copying the program's desktop entry. Turning the switch off removes
// the entry written here and turns the others off with Hidden=true, which keeps the user's edits. An entry of the
// written one's name that another program wrote is ours to replace; one that is not a readable file counts as absent.
class XdgLoginItem final : public LoginItem {
public:
    XdgLoginItem(std::filesystem::path program, std::string loginFlag);

    // $XDG_CONFIG_HOME (else ~/.config) /autostart/app.wendle.wallpaper.desktop
    static std::filesystem::path entryPath();
    // The entry's text for program: Exec quotes the path as the desktop-entry format asks.
    static std::string entry(const std::filesystem::path& program, const std::string& loginFlag);
    // The program an Exec value starts: its first word, with the entry format's quoting taken off.
    static std::string execProgram(const std::string& exec);

    Status status() const override;
    Result<void> registerItem() override;
    Result<void> unregisterItem() override;

private:
    // Whether the entry's text starts this program, and whether it is on.
    bool startsThisProgram(const std::string& text) const;
    static bool isOn(const std::string& text);

    std::filesystem::path program_;
    std::string loginFlag_;
};

// A login item in memory, for tests.
class MemoryLoginItem final : public LoginItem {
public:
    Status status() const override { return status_; }
    Result<void> registerItem() override;
    Result<void> unregisterItem() override;

    Status status_ = Status::notRegistered;
    // Registering ends in this status (enabled unless a test says otherwise).
    Status afterRegistering = Status::enabled;
    // The next change fails with this message, when set.
    std::string failure;
};

} // namespace fernlow::platform
