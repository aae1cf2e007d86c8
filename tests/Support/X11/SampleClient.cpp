/*
 * Runs the sample program as a child process and talks to it over two pipes, one line out and one
 * line back. Starting builds the arguments and environment, forks, and hands over a client only
 * after a first command is answered. Later commands share that exchange, and bytes read past one
 * answer wait in a buffer for the next. A pid of -1 marks a client that has ended, which makes a
 * second quit or kill do nothing.
 */
#include "Support/X11/SampleClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace qm::test {

std::string sampleAppPath() {
    if (const char* dir = std::getenv("QM_SAMPLES_DIR")) return std::string(dir) + "/quillomere-sample-app";
    return std::string(QM_SAMPLES_DIR) + "/quillomere-sample-app";
}

std::string SampleClient::hex(std::uint32_t rgb) {
    // Six digits and the terminator fit because the mask drops the top byte: 0xff0000ff gives
    // "0000ff".
    char text[8];
    std::snprintf(text, sizeof text, "%06x", rgb & 0xffffffu);
    return text;
}

std::unique_ptr<SampleClient> SampleClient::start(const std::string& display, const Options& options) {
    std::vector<std::string> args = {sampleAppPath(), "--title", options.title, "--color", hex(options.color),
                                     "--geometry", options.geometry, "--windows", std::to_string(options.windows),
                                     "--exit-on-eof"};
    if (options.animate) args.push_back("--animate");
    if (options.animateAll) args.push_back("--animate-all");
    if (options.paintAfterMs) {
        args.push_back("--no-background");
        args.push_back("--paint-after");
        args.push_back(std::to_string(*options.paintAfterMs));
    }
    if (options.barColor) {
        args.push_back("--bar-color");
        args.push_back(hex(*options.barColor));
    }
    // Everything exec needs is made before the fork: the child of a threaded program may not allocate.
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not change from here until the
    // exec.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"DISPLAY=" + display};
    for (char** e = environ; *e; ++e) {
        // Drops the inherited DISPLAY, so the child sees only the one set above.
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int toChild[2], fromChild[2];
    // The dup2 copies lose the close-on-exec flag and survive as stdin and stdout. The originals
    // close, else the child would hold its own stdin's write end open and never see end of file.
    if (pipe2(toChild, O_CLOEXEC) != 0) return nullptr;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(toChild[0]);
    // While this end stayed open here, a dead child would never show as end of file in execute.
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return nullptr;
    }
    // Owned from here on, so a failed first command also ends and reaps the child.
    std::unique_ptr<SampleClient> client(new SampleClient(pid, fromChild[0], toChild[1]));
    // The first answer comes once the windows are up.
    if (client->execute("sync") != "ok") return nullptr;
    return client;
}

std::string SampleClient::execute(const std::string& line) {
    if (pid_ <= 0) return {};
    const std::string command = line + "\n";
    if (write(out_, command.data(), command.size()) != ssize_t(command.size())) return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        // Looks in the buffer before waiting: after "ok\n12\n" this returns "ok" and keeps "12\n".
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string answer = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return answer;
        }
        pollfd pfd{in_, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline) return {};
        // Waits in 100 ms slices so that the deadline is checked again.
        if (poll(&pfd, 1, 100) <= 0) continue;
        char chunk[256];
        const ssize_t n = read(in_, chunk, sizeof chunk);
        if (n <= 0) return {};
        buffer_.append(chunk, std::size_t(n));
    }
}

xcb_window_t SampleClient::make(const std::string& line) {
    const std::string answer = execute(line);
    char* end = nullptr;
    const unsigned long id = std::strtoul(answer.c_str(), &end, 10);
    // "error ..." stops the parse at its first letter and gives 0; an empty answer needs its own
    // test.
    return answer.empty() || *end != '\0' ? 0 : xcb_window_t(id);
}

std::vector<xcb_window_t> SampleClient::windows() {
    std::istringstream in(execute("ids"));
    std::vector<xcb_window_t> ids;
    for (unsigned long id; in >> id;) ids.push_back(xcb_window_t(id));
    return ids;
}

void SampleClient::quit() {
    if (pid_ <= 0) return;
    [[maybe_unused]] auto written = write(out_, "quit\n", 5);
    close(out_);
    close(in_);
    // Up to 500 waits of 10 ms, about five seconds, before the forced kill.
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void SampleClient::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(out_);
    close(in_);
    pid_ = -1;
}

SampleClient::~SampleClient() { quit(); }

}  // namespace qm::test
