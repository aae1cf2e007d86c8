/*
 * Runs X servers and programs on their displays as child processes. XvfbServer::start lets Xvfb
 * choose a free display and reads its number from a pipe; ChildProcess forks a program with
 * DISPLAY set. Both end through stopProcess, which also reaps the child, and a pid_ of -1 marks
 * one that is already gone. startOpenbox and stopWindowManager open a connection of their own and
 * judge the window manager's state by what the server answers.
 */
#include "Support/X11/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace qm::test {

namespace {

// The result points into the strings of `args`, which must outlive it unchanged. Callers build it
// before they fork, so the child need not allocate it.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

void stopProcess(pid_t pid) {
    // A pid of -1 must not get through: kill would take it as every process this user may signal.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // About 2 seconds to leave by itself before SIGKILL.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

std::unique_ptr<XvfbServer> XvfbServer::start(const std::vector<std::string>& extraArguments,
                                               const std::string& screen) {
    int fds[2];
    // Plain pipe without close-on-exec: Xvfb has to inherit the write end, whose number it gets
    // after -displayfd.
    if (pipe(fds) != 0) return nullptr;
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                     "-nolisten", "tcp", "-noreset"};
    args.insert(args.end(), extraArguments.begin(), extraArguments.end());
    auto argv = argvOf(args);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    // With this copy closed, the read below returns 0 as soon as Xvfb exits, instead of waiting
    // out the deadline.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return nullptr;
    }
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number may come in pieces, and the newline tells that it is complete: "1" could be the
    // start of "12\n".
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&pfd, 1, 100) <= 0) continue;
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, std::size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        stopProcess(pid);
        return nullptr;
    }
    // "99\n" becomes "99", and the display ":99".
    number.resize(number.find('\n'));
    return std::unique_ptr<XvfbServer>(new XvfbServer(pid, ":" + number));
}

XvfbServer::~XvfbServer() { kill(); }

void XvfbServer::kill() {
    stopProcess(pid_);
    // A later kill, or the destructor after it, then finds nothing to stop.
    pid_ = -1;
}

std::unique_ptr<ChildProcess> ChildProcess::spawn(const std::vector<std::string>& argvIn, const std::string& display) {
    auto args = argvIn;
    auto argv = argvOf(args);
    const std::string displayVariable = "DISPLAY=" + display;
    const pid_t pid = fork();
    if (pid == 0) {
        // putenv keeps the pointer itself, so the string is built before the fork and lives on in
        // the child until exec.
        putenv(const_cast<char*>(displayVariable.c_str()));
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // Only a failed fork gives null. A program that cannot be run still yields an object, whose
    // process exits with 127.
    if (pid < 0) return nullptr;
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

ChildProcess::~ChildProcess() { stopProcess(pid_); }

int ChildProcess::run(const std::vector<std::string>& argv, const std::string& display) {
    auto child = spawn(argv, display);
    if (!child) return -1;
    int status = 0;
    if (waitpid(child->pid_, &status, 0) != child->pid_) return -1;
    // Already reaped: the destructor must not signal this pid, which the system may have given to
    // another process.
    child->pid_ = -1;
    // Death by a signal gives -1, while a command that was not found gives 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<ChildProcess> startOpenbox(const std::string& display) {
    if (access("/usr/bin/openbox", X_OK) != 0) return nullptr;
    auto wm = ChildProcess::spawn({"openbox", "--sm-disable"}, display);
    if (!wm) return nullptr;
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Ready once it manages a window: the check window comes up long before it handles requests.
    static constexpr char listName[] = "_NET_CLIENT_LIST_STACKING";
    // The 0 asks the server to create the atom if needed, so this works before openbox has used
    // the name.
    auto* listReply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(listName) - 1, listName), nullptr);
    const xcb_atom_t list = listReply ? listReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(listReply);
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, probe);
    xcb_flush(c);
    bool ready = false;
    // Up to 1000 rounds with 10 ms between them, about 10 seconds. Without the atom there is
    // nothing to wait for and the start counts as failed.
    for (int i = 0; i < 1000 && !ready && list != XCB_ATOM_NONE; ++i) {
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 1024), nullptr);
        if (r) {
            const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
            // The length is in bytes and a window number takes 4: a value of 12 bytes lists 3
            // windows.
            for (int k = 0; k < xcb_get_property_value_length(r) / 4; ++k) ready = ready || windows[k] == probe;
        }
        std::free(r);
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    xcb_destroy_window(c, probe);
    // Waiting for any reply makes sure the server has handled the destroy request before the
    // connection closes.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    // Returning null drops `wm`, whose destructor stops openbox.
    if (!ready) return nullptr;
    return wm;
}

bool stopWindowManager(pid_t manager, const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool stopped = false;
    for (int attempt = 0; attempt < 20 && !stopped && !xcb_connection_has_error(c); ++attempt) {
        ::kill(manager, SIGSTOP);
        // The server answers at once unless a grab holds it.
        const auto cookie = xcb_get_input_focus(c);
        // The request goes out after SIGSTOP, so an answer shows that the manager was stopped
        // outside a grab.
        xcb_flush(c);
        // Ten waits of up to 10 ms each. An error counts as an answer too, since a held server
        // would send neither.
        for (int i = 0; i < 10 && !stopped; ++i) {
            pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&pfd, 1, 10);
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(c, cookie.sequence, &reply, &error)) {
                std::free(reply);
                std::free(error);
                stopped = true;
            }
        }
        // No answer in time: the manager may have been stopped inside a grab. It is continued so
        // that it can release it, and the next attempt stops it at another moment. The late reply
        // is discarded, as nobody will collect it.
        if (!stopped) {
            xcb_discard_reply(c, cookie.sequence);
            ::kill(manager, SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // On success the manager stays stopped; continuing it is left to the caller.
    xcb_disconnect(c);
    return stopped;
}

}  // namespace qm::test
