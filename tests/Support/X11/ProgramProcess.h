#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

// Starts argv[0] (searched on PATH when it has no slash) with this process's environment changed by
// `environment` (an empty value removes the variable) and the given descriptors as its standard
// input and output (-1: /dev/null). The child dies with this process. Returns its pid, or -1.
pid_t spawnProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                   int in = -1, int out = -1, int err = -1);

// A program of the system under test, run as a process of its own with its output in a log file,
// killed when this goes.
class ProgramProcess {
public:
    static std::unique_ptr<ProgramProcess> start(const std::vector<std::string>& argv,
                                                 const std::map<std::string, std::string>& environment,
                                                 const std::filesystem::path& log);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool isRunning();
    // The raw wait status once it ended within the time, else nothing.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    void signal(int number);
    // Kills it now, as a crash would, and reaps it.
    void killNow();
    std::string log() const;
    // Resident memory in KiB, from /proc; 0 once it has ended.
    long residentKiB() const;
    // User plus system CPU seconds so far.
    double cpuSeconds() const;

private:
    ProgramProcess(pid_t pid, std::filesystem::path log) : pid_(pid), log_(std::move(log)) {}
    pid_t pid_;
    std::optional<int> status_;
    std::filesystem::path log_;
};

// CPU seconds a process has used so far (user plus system), from /proc; 0 when it is gone.
double processCpuSeconds(pid_t pid);

}  // namespace qm::test
