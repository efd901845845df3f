/*
 * Starts sway, and on request wayvnc, as child processes in a private temporary runtime folder,
 * and talks to sway by running swaymsg through the shell. start() makes the folder, launches sway
 * and polls until its two sockets and its last output are there; startPointer(), message() and
 * waitFor() rely on the paths found then. stop() ends the processes before it removes the folder
 * with their sockets and logs, so a log named in a failure's reason lasts until then.
 */
#include "ui/Wallpaper/Wayland/HeadlessSway.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fernlow::wallpaper::testing {

namespace {

// Tries each entry of PATH in turn. For "/usr/bin:/bin" the first colon is at 8, so "/usr/bin" is
// tried, then start is 9 and the rest up to the end at 13; start becomes 14 and the loop ends.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= paths.size()) {
        std::size_t end = paths.find(':', start);
        if (end == std::string::npos) end = paths.size();
        std::string candidate = paths.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Makes one shell word of any text: within single quotes only the quote itself needs care, so it's
// becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

} // namespace

bool HeadlessSway::installed() { return onPath("sway") && onPath("swaymsg"); }

bool HeadlessSway::pointerInstalled() { return onPath("wayvnc"); }

// The command may begin with NAME=value words: they follow env's own assignments, and env takes
// them as variables up to the first word without "=". Because of env -i the program sees nothing
// of the test's environment. A returned id is that of runuser under root, otherwise of the program
// itself, since env replaces itself with it.
pid_t HeadlessSway::launch(std::vector<std::string> command, const std::string& log, std::string& why) {
    std::vector<std::string> arguments;
    if (::geteuid() == 0) arguments = {"runuser", "-u", "nobody", "--"};
    for (std::string argument : {std::string("env"), std::string("-i"), std::string("PATH=/usr/local/bin:/usr/bin:/bin"),
                                 "XDG_RUNTIME_DIR=" + folder_, "HOME=" + folder_})
        arguments.push_back(argument);
    for (std::string& argument : command) arguments.push_back(std::move(argument));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string path = folder_ + "/" + log;
    // Opened in the child before runuser changes the user, so it is created with the test's own
    // rights.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        why = "cannot start " + command.back() + ": " + std::strerror(failed);
        return 0;
    }
    return pid;
}

// With no process id given, the launcher's first child is looked up in /proc; if there is none,
// the launcher gets the signal. The launcher is then reaped and its id cleared, so a second call
// neither signals nor waits for an id that may have been reused.
void HeadlessSway::end(pid_t& launcher, pid_t process) {
    // The program itself, not runuser, which would leave it running.
    if (process <= 0 && launcher > 0) {
        std::ifstream children("/proc/" + std::to_string(launcher) + "/task/" + std::to_string(launcher) +
                               "/children");
        children >> process;
    }
    if (process > 0) ::kill(process, SIGTERM);
    else if (launcher > 0) ::kill(launcher, SIGTERM);
    if (launcher > 0) {
        int status = 0;
        ::waitpid(launcher, &status, 0);
    }
    launcher = 0;
}

// Call after start() has succeeded, as it needs the Wayland and IPC sockets. When the pointer does
// not appear in time, wayvnc is left for stop() to end.
bool HeadlessSway::startPointer(std::string& why) {
    const std::string config = folder_ + "/wayvnc.config";
    { std::ofstream file(config); }
    ::chmod(config.c_str(), 0644);
    vncLauncher_ = launch({"WAYLAND_DISPLAY=" + socket_, "wayvnc", "-C", config, "-o", "HEADLESS-1", "-u",
                           folder_ + "/vnc.sock"},
                          "wayvnc.log", why);
    if (!vncLauncher_) return false;
    if (!waitFor({"-t", "get_inputs"}, "virtual_pointer", std::chrono::seconds(10))) {
        why = "wayvnc made no pointer; see " + folder_ + "/wayvnc.log";
        return false;
    }
    return true;
}

HeadlessSway::~HeadlessSway() { stop(); }

// On failure whatever was already made, folder or process, stays until stop() or the destructor.
bool HeadlessSway::start(int outputs, const std::vector<std::string>& configuration, std::string& why) {
    char pattern[] = "/tmp/fernlow-sway-XXXXXX";
    if (!::mkdtemp(pattern)) {
        why = std::string("no runtime folder: ") + std::strerror(errno);
        return false;
    }
    folder_ = pattern;
    const bool root = ::geteuid() == 0;
    if (root) {
        passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            why = "cannot hand the runtime folder to nobody";
            return false;
        }
    }
    ::chmod(folder_.c_str(), 0700);
    const std::string config = folder_ + "/config";
    {
        std::ofstream file(config);
        // No X server of its own: the tests talk Wayland only, and it starts faster.
        file << "xwayland disable\n";
        for (const std::string& line : configuration) file << line << "\n";
    }
    ::chmod(config.c_str(), 0644);

    launcher_ = launch({"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                        "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs), "sway", "-c", config},
                       "sway.log", why);
    if (!launcher_) return false;
    const std::string log = folder_ + "/sway.log";

    // Its sockets appear in the runtime folder once it takes connections; the IPC one carries its process id.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline && (socket_.empty() || ipc_.empty())) {
        int status = 0;
        // An early end is noticed here instead of after the full 15 seconds. This call has reaped
        // the process, so its id is dropped.
        if (::waitpid(launcher_, &status, WNOHANG) == launcher_) {
            launcher_ = 0;
            why = "sway ended at start; see " + log;
            return false;
        }
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
            const std::string name = entry.path().filename().string();
            // Passes over plain files, such as the lock file beside the Wayland socket, whose name
            // also begins with "wayland-".
            if (!entry.is_socket()) continue;
            if (name.rfind("wayland-", 0) == 0) socket_ = entry.path().string();
            if (name.rfind("sway-ipc.", 0) == 0) {
                ipc_ = entry.path().string();
                // sway-ipc.<uid>.<pid>.sock
                std::size_t end = name.rfind(".sock");
                // In "sway-ipc.65534.4321.sock" end is 19 and dot is 14, so the four characters
                // from 15 give 4321.
                std::size_t dot = name.rfind('.', end - 1);
                if (end != std::string::npos && dot != std::string::npos)
                    sway_ = static_cast<pid_t>(std::atoi(name.substr(dot + 1, end - dot - 1).c_str()));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (socket_.empty() || ipc_.empty()) {
        why = "sway opened no sockets in time; see " + log;
        return false;
    }
    // The names count up from 1, so with three outputs HEADLESS-3 is awaited.
    if (!waitFor({"-t", "get_outputs"}, "HEADLESS-" + std::to_string(outputs), std::chrono::seconds(10))) {
        why = "sway's outputs did not come up; see " + log;
        return false;
    }
    return true;
}

// wayvnc goes first, being a client of sway; its own id is not known, hence the 0. Everything is
// cleared, so the destructor may call this again after a test has.
void HeadlessSway::stop() {
    end(vncLauncher_, 0);
    end(launcher_, sway_);
    sway_ = 0;
    if (!folder_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
        folder_.clear();
    }
    socket_.clear();
    ipc_.clear();
}

// Each argument reaches swaymsg as one word, whatever it contains. Error output is merged into the
// result, so a failed call returns its message as text; only succeeded tells the two apart.
std::string HeadlessSway::message(const std::vector<std::string>& arguments, bool* succeeded) const {
    std::string command = "SWAYSOCK=" + quoted(ipc_) + " swaymsg";
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    command += " 2>&1";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (succeeded) *succeeded = false;
        return out;
    }
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, read);
    int status = ::pclose(pipe);
    if (succeeded) *succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// Asks at least once, even with a limit of zero. The limit is checked between calls and does not
// cut short a swaymsg that is running.
bool HeadlessSway::waitFor(const std::vector<std::string>& arguments, const std::string& text,
                           std::chrono::duration<double> limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        if (message(arguments).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

} // namespace fernlow::wallpaper::testing
