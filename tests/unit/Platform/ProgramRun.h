#pragma once

#include "unit/Platform/TemporaryFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fernlow::platform::testing {

// One run of a built program as a user's shell starts it: its arguments, the test's environment with some variables
// changed or removed, and what it printed on each stream with its exit code.
struct ProgramRun {
    // -1 when it did not exit by itself within the time (it is killed then), -2 when it could not be started.
    int exitCode = -2;
    std::string out;
    std::string err;

    // A variable mapped to nothing is removed from the environment.
    using Environment = std::map<std::string, std::optional<std::string>>;

    static ProgramRun of(const std::string& program, const std::vector<std::string>& arguments,
                         const Environment& changes = {}, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        TemporaryFolder folder;
        const std::string outPath = (folder / "out").string();
        const std::string errPath = (folder / "err").string();
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            if (!changes.contains(text.substr(0, text.find('=')))) environment.push_back(text);
        }
        for (const auto& [name, value] : changes) if (value) environment.push_back(name + "=" + *value);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);

        ProgramRun run;
        const pid_t pid = ::fork();
        if (pid < 0) return run;
        if (pid == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0) ::_exit(127);
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.exitCode = -1;
        } else {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        run.out = read(outPath);
        run.err = read(errPath);
        return run;
    }

private:
    static std::string read(const std::string& path) {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }
};

} // namespace fernlow::platform::testing
