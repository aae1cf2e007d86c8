#pragma once

// Processes of a whole-program test: a private X server, programs started on it with their own
// environment, and commands whose output is read. Everything started is stopped when its owner goes.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

class ProgramProcess {
  public:
    // argv[0] is looked up in PATH; `environment` entries ("NAME=value") are added to the current one.
    static std::unique_ptr<ProgramProcess> spawn(const std::vector<std::string>& argv,
                                                 const std::vector<std::string>& environment);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool isRunning();
    // The exit code once the process ended within the time; none while it still runs (or on a signal).
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    void stop();

  private:
    explicit ProgramProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_;
    std::optional<int> exitCode_;
    bool hasEnded_ = false;
};

// A private Xvfb (1920x1080x24 with Composite, Damage and RandR) on a display it picks itself.
class PrivateDisplay {
  public:
    static std::unique_ptr<PrivateDisplay> start();
    const std::string& name() const { return name_; }

  private:
    std::unique_ptr<ProgramProcess> server_;
    std::string name_;
};

// Runs a shell command with DISPLAY set and returns what it printed (trailing white space cut).
std::string commandOutput(const std::string& display, const std::string& command);

}  // namespace qm::test
