/*
 * Starts a program with posix_spawn, follows it by its pid and reads what it printed from a log
 * file. The constructor merges the environments, builds the argument list and stores the pid,
 * where 0 means that nothing was started. hasEnded() polls without blocking and keeps the exit
 * code or the ending signal for the other methods. Both waits go through DesktopSession::runUntil,
 * so the test's event loop keeps turning while the program works.
 */
#include "ui/App/Shell/RunningProgram.h"

#include "ui/DesktopSession.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fernlow::app::testing {

namespace fs = std::filesystem;
using wallpaper::testing::DesktopSession;

fs::path RunningProgram::program() {
    // A variable set to an empty text counts as not set.
    if (const char* given = std::getenv("FERNLOW_PROGRAM"); given && *given) return given;
    return fs::path(FERNLOW_TEST_OUTPUT).parent_path() / "src" / "App" / "fernlow";
}

std::optional<fs::path> RunningProgram::onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        fs::path candidate = fs::path(folder) / name;
        // Empty entries are skipped, so "/usr/bin::/bin" does not search the current folder.
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

RunningProgram::RunningProgram(const fs::path& executable, const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment, const fs::path& log)
    : log_(log) {
    // A map keeps one value per name, so an override replaces the inherited entry instead of
    // adding a second one.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        std::size_t equals = text.find('=');
        // Split at the first '=', so "A=b=c" gives A the value "b=c".
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment) {
        if (value.empty()) variables.erase(name);
        else variables[name] = value;
    }
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers go into the strings of texts, so they are taken only after the last push_back,
    // which could move the strings, and texts must outlive the spawn.
    for (std::string& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);

    std::vector<std::string> argvTexts{executable.string()};
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argvTexts) argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Opened for appending and not truncated: text already in the file stays, and log() returns it
    // too.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in the order they were added, so stdout must already be the log when stderr
    // is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawn does not search PATH, so the executable has to be a path, such as one from
    // onPath().
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
}

RunningProgram::~RunningProgram() {
    // hasEnded() collects a child that is already gone; otherwise the kill is followed by a
    // blocking wait, so no zombie stays behind.
    if (pid_ > 0 && !hasEnded()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

bool RunningProgram::hasEnded() {
    // A collected pid must not be waited for again. A program that never started counts as ended,
    // with neither exit code nor signal.
    if (ended_ || pid_ <= 0) return true;
    int status = 0;
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got != pid_) return false;
    ended_ = true;
    // One of the two is set: exit(3) gives exit code 3 and no signal, a SIGKILL gives signal 9 and
    // no exit code.
    if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
    return true;
}

std::optional<int> RunningProgram::waitForExit(std::chrono::duration<double> limit) {
    if (!DesktopSession::runUntil([this] { return hasEnded(); }, limit)) return std::nullopt;
    return exitCode_;
}

void RunningProgram::signal(int number) const {
    if (pid_ > 0) ::kill(pid_, number);
}

std::string RunningProgram::log() const {
    std::ifstream in(log_);
    std::stringstream text;
    // A missing or empty file gives an empty text, so waitForLog() just keeps looking.
    text << in.rdbuf();
    return text.str();
}

bool RunningProgram::waitForLog(const std::string& text, std::chrono::duration<double> limit) const {
    return DesktopSession::runUntil([&] { return log().find(text) != std::string::npos; }, limit);
}

std::vector<pid_t> RunningProgram::children() const {
    std::vector<pid_t> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename().string();
        // In /proc, the folders with purely numeric names are the processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process can vanish between the listing and this read; it is skipped.
        if (!std::getline(stat, line)) continue;
        // The parent's id is the second field after the command, which is in parentheses and may hold spaces.
        std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        // Skips the parenthesis and the space: "12 (a b) S 7 1" leaves "S 7 1", so the state is S
        // and the parent 7.
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == pid_) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

} // namespace fernlow::app::testing
