/*
 * Launches a program by fork and exec, sends its output to a log file and follows the child until
 * it is reaped. spawnProcess builds the argument and environment arrays, forks and returns a pid,
 * which start wraps in a ProgramProcess. isRunning polls for the end and keeps the wait status in
 * status_; signal and killNow ask it first, so they don't signal a pid that was already reaped.
 * Memory and CPU figures come from /proc.
 */
#include "Support/X11/ProgramProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace qm::test {

pid_t spawnProcess(const std::vector<std::string>& argvIn, const std::map<std::string, std::string>& environment,
                   int in, int out, int err) {
    // Everything exec needs is made before the fork: the child of a threaded program may not allocate.
    std::vector<std::string> args = argvIn;
    // These pointers lead into the strings of `args`, so that vector must stay unchanged until
    // exec.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto name = entry.substr(0, entry.find('='));
        // Inherited variables that `environment` names are left out here and added below unless
        // empty: {A: "1", B: ""} gives the child A=1 and no B.
        if (!environment.contains(name)) variables.push_back(entry);
    }
    for (const auto& [name, value] : environment)
        if (!value.empty()) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    const bool searchPath = args.front().find('/') == std::string::npos;
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal is not sent if the parent ended between fork and prctl, so a changed
        // parent pid ends the child here.
        if (getppid() != parent) _exit(127);
        const int null = open("/dev/null", O_RDWR);
        // The copies dup2 makes lose close-on-exec, so a log opened with O_CLOEXEC still reaches
        // the program as its output.
        dup2(in >= 0 ? in : null, STDIN_FILENO);
        dup2(out >= 0 ? out : null, STDOUT_FILENO);
        dup2(err >= 0 ? err : null, STDERR_FILENO);
        if (searchPath) {
            // execvp takes no environment argument: it passes on `environ` and searches the PATH
            // found there, which is now the child's.
            environ = envp.data();
            execvp(argv[0], argv.data());
        } else {
            execve(argv[0], argv.data(), envp.data());
        }
        // A failed exec shows up as exit status 127, not as a -1 from spawnProcess.
        _exit(127);
    }
    return pid;
}

std::unique_ptr<ProgramProcess> ProgramProcess::start(const std::vector<std::string>& argv,
                                                      const std::map<std::string, std::string>& environment,
                                                      const std::filesystem::path& log) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    const pid_t pid = spawnProcess(argv, environment, -1, fd, fd);
    close(fd);
    if (pid < 0) return nullptr;
    return std::unique_ptr<ProgramProcess>(new ProgramProcess(pid, log));
}

ProgramProcess::~ProgramProcess() {
    if (!isRunning()) return;
    signal(SIGTERM);
    if (!waitForExit(std::chrono::seconds(5))) killNow();
}

bool ProgramProcess::isRunning() {
    if (status_) return false;
    int status = 0;
    // WNOHANG gives 0 while the child runs. A child can be reaped once, so its status is stored
    // and checked first from then on.
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return !status_;
}

std::optional<int> ProgramProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (isRunning()) {
        // The deadline is checked after the poll, so a zero timeout still notices a child that has
        // ended.
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

void ProgramProcess::signal(int number) {
    if (isRunning()) ::kill(pid_, number);
}

void ProgramProcess::killNow() {
    if (!isRunning()) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) status_ = status;
}

std::string ProgramProcess::log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

long ProgramProcess::residentKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

double ProgramProcess::cpuSeconds() const { return processCpuSeconds(pid_); }

double processCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The program name stands in parentheses and may itself hold spaces or ')', so fields are
    // counted from the last ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state ... cmajflt
    long user = 0, system = 0;
    fields >> user >> system;
    // The two times are in clock ticks: 250 ticks at 100 a second give 2.5.
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace qm::test
