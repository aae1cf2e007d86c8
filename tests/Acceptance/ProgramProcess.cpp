/*
 * Runs child processes by fork and exec, follows them with waitpid and ends them when their owner
 * is destroyed. The private X server is such a child, and its display number comes back through a
 * pipe. A child is normally reaped in isRunning, which waiting and stopping both go through; the
 * flag it sets keeps a reaped pid, which the system may reuse, from being waited for or signalled
 * again.
 */
#include "ProgramProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

extern char** environ;

namespace qm::test {

std::unique_ptr<ProgramProcess> ProgramProcess::spawn(const std::vector<std::string>& argvIn,
                                                      const std::vector<std::string>& environment) {
    std::vector<std::string> args = argvIn;
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, so `args` must not change until the exec.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    const pid_t pid = fork();
    if (pid == 0) {
        // putenv keeps the pointer itself, so `env` has to live until the exec. This runs in the
        // child, leaving the parent's environment alone, and a PATH entry would already steer the
        // lookup by execvp.
        for (auto& entry : env) putenv(entry.data());
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        if (!getenv("QM_TEST_SHOW_OUTPUT")) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(argv[0], argv.data());
        // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers
        // inherited from the parent. The caller still gets a process object, and sees the failure
        // as exit code 127.
        _exit(127);
    }
    if (pid < 0) return nullptr;
    return std::unique_ptr<ProgramProcess>(new ProgramProcess(pid));
}

ProgramProcess::~ProgramProcess() { stop(); }

bool ProgramProcess::isRunning() {
    if (hasEnded_) return false;
    int status = 0;
    // waitpid gives 0 while the child runs. After death by a signal, hasEnded_ is set but
    // exitCode_ stays empty.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        hasEnded_ = true;
        if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
        return false;
    }
    return true;
}

std::optional<int> ProgramProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (isRunning()) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exitCode_;
}

void ProgramProcess::stop() {
    if (!isRunning()) return;
    ::kill(pid_, SIGTERM);
    // waitForExit gives none both on a timeout and when SIGTERM itself killed the child, so
    // isRunning decides whether SIGKILL is still needed.
    if (waitForExit(std::chrono::milliseconds(3000)) || !isRunning()) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    hasEnded_ = true;
}

std::unique_ptr<PrivateDisplay> PrivateDisplay::start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    // The server writes its display number to the descriptor it is given, which must stay open in it.
    const int writeEnd = fcntl(fds[1], F_DUPFD, 10);
    // The duplicate made by F_DUPFD lacks the close-on-exec flag, so it alone survives into the
    // server; both original ends close there.
    close(fds[1]);
    auto server = ProgramProcess::spawn({"Xvfb", "-displayfd", std::to_string(writeEnd), "-screen", "0", "1920x1080x24",
                                         "-nolisten", "tcp", "-noreset", "+extension", "Composite", "+extension",
                                         "DAMAGE", "+extension", "RANDR"},
                                        {});
    // While the parent held a write end, a server that died early would not show up as end of file
    // in the read below.
    close(writeEnd);
    if (!server) {
        close(fds[0]);
        return nullptr;
    }
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number may come in pieces, so the newline marks its end. Polling in 100 ms slices lets
    // the 20 second deadline be noticed.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&pfd, 1, 100) <= 0) continue;
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, std::size_t(n));
    }
    close(fds[0]);
    // Leaving here destroys `server`, which stops the process.
    if (number.find('\n') == std::string::npos) return nullptr;
    // "99\n" becomes "99", and the display name ":99".
    number.resize(number.find('\n'));
    auto display = std::unique_ptr<PrivateDisplay>(new PrivateDisplay());
    display->server_ = std::move(server);
    display->name_ = ":" + number;
    return display;
}

std::string commandOutput(const std::string& display, const std::string& command) {
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

}  // namespace qm::test
