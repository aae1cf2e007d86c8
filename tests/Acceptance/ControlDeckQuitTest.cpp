#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Support/TemporaryDirectory.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

// A process of the test, killed (if still running) when this goes.
class Process {
  public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int closeInChild = -1) {
        pid_ = fork();
        if (pid_ == 0) {
            if (closeInChild >= 0) close(closeInChild);
            for (const auto& assignment : environment) putenv(strdup(assignment.c_str()));
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            freopen("/dev/null", "w", stdout);
            if (!getenv("QM_TEST_CHILD_STDERR")) freopen("/dev/null", "w", stderr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Process() {
        if (isRunning()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool isRunning() {
        if (exited_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        return true;
    }
    // True when the process ended within the time.
    bool waitForExit(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (!isRunning()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return !isRunning();
    }
    int exitStatus() const { return exitStatus_; }

  private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitStatus_ = -1;
};

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
        pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A private X server on a display it picks itself (no race with other servers starting meanwhile).
std::unique_ptr<Process> startXvfb(std::string& display) {
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    auto server = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
                                 "-nolisten", "tcp", "+extension", "Composite", "+extension", "DAMAGE",
                                 "+extension", "RANDR"},
        std::vector<std::string>{}, fds[0]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    display = number.empty() ? std::string() : ":" + number;
    return server;
}

// The first visible window whose name matches exactly, waiting for it; empty when none comes.
std::string findWindow(const std::string& display, const std::string& nameRegex, int width = 0) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string ids =
            output("DISPLAY=" + display + " xdotool search --onlyvisible --name '" + nameRegex + "' 2>/dev/null");
        std::size_t start = 0;
        while (start < ids.size()) {
            std::size_t end = ids.find('\n', start);
            if (end == std::string::npos) end = ids.size();
            const std::string id = ids.substr(start, end - start);
            start = end + 1;
            if (id.empty()) continue;
            if (width == 0) return id;
            const std::string geometry =
                output("DISPLAY=" + display + " xdotool getwindowgeometry --shell " + id + " | grep WIDTH");
            if (geometry == "WIDTH=" + std::to_string(width)) return id;
        }
        std::this_thread::sleep_for(100ms);
    }
    return {};
}

void xdotool(const std::string& display, const std::string& arguments) {
    ASSERT_EQ(std::system(("DISPLAY=" + display + " xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0)
        << arguments;
}

// The real program on a private X server: the deck's Quit tile asks; Cancel keeps the program
// running and Quit ends it, with and without a window manager.
TEST(ControlDeckQuitTest, QuitAlertCancelKeepsTheProgramAndQuitEndsIt) {
    for (bool windowManager : {true, false}) {
        SCOPED_TRACE(windowManager ? "openbox" : "no window manager");
        std::string display;
        auto xvfb = startXvfb(display);
        ASSERT_FALSE(display.empty()) << "Xvfb reports its display once it accepts clients";
        std::unique_ptr<Process> wm;
        if (windowManager) {
            wm = std::make_unique<Process>(std::vector<std::string>{"openbox"},
                                           std::vector<std::string>{"DISPLAY=" + display});
            // The program starts under a window manager that already manages the screen.
            for (int i = 0; i < 100 && output("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                                               .find("window id") == std::string::npos;
                 ++i)
                std::this_thread::sleep_for(50ms);
        }
        test::TemporaryDirectory data;
        Process app({QM_APP_PATH}, {"DISPLAY=" + display, "XDG_DATA_HOME=" + (data / "data").string(),
                                    "XDG_RUNTIME_DIR=" + data.path().string(), "QT_QPA_PLATFORM=xcb"});
        const std::string control = findWindow(display, "^Quillomere$", 520);
        ASSERT_FALSE(control.empty()) << "the control window shows; windows named so: "
                                      << output("DISPLAY=" + display +
                                                " sh -c 'for w in $(xdotool search --name Quillomere); do xdotool "
                                                "getwindowname $w; xdotool getwindowgeometry $w; done'");

        // The Quit tile is the last of the second row.
        auto openAlert = [&] {
            xdotool(display, "mousemove --window " + control + " 462 137 click 1");
            return findWindow(display, "^Quit Quillomere\\?$");
        };
        std::string alert = openAlert();
        ASSERT_FALSE(alert.empty()) << "the Quit tile opens the alert";
        xdotool(display, "windowfocus --sync " + alert);
        xdotool(display, "key --clearmodifiers Escape");  // Cancel
        std::this_thread::sleep_for(1000ms);
        EXPECT_TRUE(app.isRunning()) << "Cancel keeps the program";
        EXPECT_TRUE(output("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Quit Quillomere\\?$'").empty())
            << "the alert went away";

        alert = openAlert();
        ASSERT_FALSE(alert.empty());
        xdotool(display, "windowfocus --sync " + alert);
        // Cancel is the default button; Tab moves to Quit, Space presses it.
        xdotool(display, "key --clearmodifiers Tab space");
        EXPECT_TRUE(app.waitForExit(10s)) << "Quit ends the program";
        EXPECT_EQ(app.exitStatus(), 0);
    }
}

}  // namespace
}  // namespace qm
