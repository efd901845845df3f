#pragma once

// What a process costs the machine, read from /proc as a user's tools read it, for this process or another one (the
// program a benchmark started): its resident memory now and at its most, the processor time of all its threads, and
// the voluntary context switches of its living threads, each a thread that went to sleep and was woken again.

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace fernlow::bench {

class ProcessReading {
public:
    explicit ProcessReading(pid_t pid = 0) : folder_(pid > 0 ? "/proc/" + std::to_string(pid) : "/proc/self") {}

    bool alive() const { return std::filesystem::exists(folder_ / "status"); }

    // VmRSS and VmHWM, in MiB.
    double residentMiB() const { return statusField("VmRSS:") / 1024.0; }
    double peakMiB() const { return statusField("VmHWM:") / 1024.0; }

    // User and system time of every thread, those that ended included.
    double processorSeconds() const { return ticksOf(folder_ / "stat"); }
    // The same of the living threads whose name starts so.
    double threadProcessorSeconds(const std::string& prefix) const {
        double total = 0;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(folder_ / "task", error)) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            if (name.starts_with(prefix)) total += ticksOf(task.path() / "stat");
        }
        return total;
    }

    // Voluntary context switches of the living threads, summed, and each thread's by name and id.
    long voluntarySwitches() const {
        long total = 0;
        for (const auto& [name, count] : switchesByThread()) total += count;
        return total;
    }
    std::map<std::string, long> switchesByThread() const {
        std::map<std::string, long> counts;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(folder_ / "task", error)) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            std::ifstream status(task.path() / "status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.starts_with("voluntary_ctxt_switches:")) {
                    counts[name + " (" + task.path().filename().string() + ")"] =
                        std::atol(line.substr(line.find(':') + 1).c_str());
                }
            }
        }
        return counts;
    }

    // Resident kilobytes by kind of mapping: the main heap, other anonymous memory (malloc's thread arenas, large
    // blocks mapped on their own, the driver's mappings), thread stacks, shared memory (a window's image), and files
    // (the program and its libraries, counted although other processes share them).
    std::map<std::string, long> residentByKind() const {
        std::map<std::string, long> kinds;
        std::ifstream maps(folder_ / "smaps");
        std::string line, kind;
        while (std::getline(maps, line)) {
            if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
                std::istringstream fields(line);
                std::string range, perms, offset, device, inode, name;
                fields >> range >> perms >> offset >> device >> inode;
                std::getline(fields, name);
                name.erase(0, name.find_first_not_of(' '));
                if (name == "[heap]") kind = "main heap";
                else if (name.starts_with("[stack")) kind = "stacks";
                else if (name.starts_with("/SYSV") || name.starts_with("/dev/shm") || name.starts_with("/memfd"))
                    kind = "shared memory";
                else if (name.empty()) kind = "other anonymous";
                else if (name.starts_with("[")) kind = "kernel";
                else kind = "files";
            } else if (line.starts_with("Rss:")) {
                kinds[kind] += std::atol(line.substr(4).c_str());
            }
        }
        return kinds;
    }

private:
    long statusField(const char* field) const {
        std::ifstream status(folder_ / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with(field)) return std::atol(line.substr(std::string(field).size()).c_str());
        }
        return 0;
    }

    static double ticksOf(const std::filesystem::path& file) {
        std::ifstream in(file);
        const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto close = stat.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream rest(stat.substr(close + 2));
        std::string field;
        double user = 0, system = 0;
        // After the name: the state is field 3, utime 14 and stime 15.
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) user = std::stod(field);
            if (i == 15) system = std::stod(field);
        }
        return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    std::filesystem::path folder_;
};

} // namespace fernlow::bench
