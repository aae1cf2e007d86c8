#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace qm::test {

// A private X server on a free display, killed when this goes. -noreset keeps it alive when
// its last client leaves.
class XvfbServer {
public:
    static std::unique_ptr<XvfbServer> start(const std::vector<std::string>& extraArguments = {},
                                             const std::string& screen = "1920x1080x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }
    // Kills the server now, as a crash would.
    void kill();

private:
    XvfbServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
    pid_t pid_;
    std::string display_;
};

// A process run against a display (a window manager), stopped when this goes.
class ChildProcess {
public:
    static std::unique_ptr<ChildProcess> spawn(const std::vector<std::string>& argv, const std::string& display);
    // Runs a command to its end; its exit status, or -1.
    static int run(const std::vector<std::string>& argv, const std::string& display);
    ~ChildProcess();
    pid_t pid() const { return pid_; }

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_;
};

// Starts openbox on the display and waits until it manages the screen; null when it is missing.
std::unique_ptr<ChildProcess> startOpenbox(const std::string& display);

// Stops a window manager (SIGSTOP), standing for a slow one, at a moment it holds no server grab:
// stopped inside one it would stop every client. False when no such moment came.
bool stopWindowManager(pid_t manager, const std::string& display);

}  // namespace qm::test
