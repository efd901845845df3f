#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fernlow::app::testing {

// The built program, started as a child process of the test with an environment of the test's making: the test's
// display and folders of its own for the user's settings, caches and session. Its output goes to a log file.
class RunningProgram {
public:
    // The fernlow program of this build ($FERNLOW_PROGRAM when set).
    static std::filesystem::path program();
    // A program on PATH, or none.
    static std::optional<std::filesystem::path> onPath(const std::string& name);

    // Starts the program with the arguments; variables set to an empty text are removed from its environment.
    RunningProgram(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment, const std::filesystem::path& log);
    // Ends a program still running, without being gentle about it.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    // Whether it has ended; collects its status when it has.
    bool hasEnded();
    // Waits until it ends, letting the test's session run meanwhile; its exit code, or none when it did not end in
    // time or was ended by a signal.
    std::optional<int> waitForExit(std::chrono::duration<double> limit);
    // The signal that ended it, when one did.
    std::optional<int> endingSignal() const { return signal_; }
    void signal(int number) const;
    std::string log() const;
    // Waits until the log holds the text.
    bool waitForLog(const std::string& text, std::chrono::duration<double> limit) const;
    // Its child processes now.
    std::vector<pid_t> children() const;

private:
    pid_t pid_ = 0;
    std::filesystem::path log_;
    bool ended_ = false;
    std::optional<int> exitCode_;
    std::optional<int> signal_;
};

} // namespace fernlow::app::testing
