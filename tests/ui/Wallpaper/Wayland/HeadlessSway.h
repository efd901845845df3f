#pragma once

// A Wayland compositor of the test's own: Sway on wlroots' headless backend, drawing with the pixman renderer and
// reading no input devices. Sway refuses to run as root, so a root test starts it as "nobody", in a runtime folder
// that both can reach; the test connects to its socket by path.

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace fernlow::wallpaper::testing {

class HeadlessSway {
public:
    // Whether sway is installed; when not, the tests skip.
    static bool installed();
    // Whether wayvnc is installed, which gives the seat a pointer.
    static bool pointerInstalled();

    HeadlessSway() = default;
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    // Starts it with that many outputs and the lines of its configuration, and waits until it answers; false with
    // the reason when it does not.
    bool start(int outputs, const std::vector<std::string>& configuration, std::string& why);
    void stop();
    // Gives the seat a pointer: headless Sway reads no input devices, so its seat has none, and clients get no
    // pointer events. wayvnc makes a virtual pointer (and keyboard) at start, on a UNIX socket in the runtime folder
    // and without any network; Sway's own seat commands then move and press it.
    bool startPointer(std::string& why);

    // The absolute path of its Wayland socket, which a client names in WAYLAND_DISPLAY or connects to.
    const std::string& socket() const { return socket_; }
    // wayvnc's UNIX socket, once startPointer succeeded: a VNC client there types on the seat's virtual keyboard and
    // moves its virtual pointer over the first output.
    std::string vncSocket() const { return folder_ + "/vnc.sock"; }
    // swaymsg with these arguments: what it printed, and whether it succeeded.
    std::string message(const std::vector<std::string>& arguments, bool* succeeded = nullptr) const;
    // Waits until swaymsg's answer to the arguments contains the text.
    bool waitFor(const std::vector<std::string>& arguments, const std::string& text,
                 std::chrono::duration<double> limit) const;

private:
    // Starts the program with its environment as the compositor's user; the process's id, or 0.
    pid_t launch(std::vector<std::string> command, const std::string& log, std::string& why);
    static void end(pid_t& launcher, pid_t process);

    std::string folder_;
    pid_t vncLauncher_ = 0;
    std::string socket_;
    std::string ipc_;
    pid_t launcher_ = 0;
    pid_t sway_ = 0;
};

} // namespace fernlow::wallpaper::testing
