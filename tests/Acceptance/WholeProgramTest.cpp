#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "Model/PersistedAppState.h"
#include "Support/TemporaryDirectory.h"
#include "Support/X11/ProgramProcess.h"
#include "Support/X11/XvfbServer.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Runs a shell command on the display and returns what it printed (trailing white space cut).
std::string commandOutput(const std::string& display, const std::string& command) {
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[512];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// The exit code of a process that ended within the time; none while it runs or after a signal.
std::optional<int> exitCode(ProgramProcess& process, std::chrono::milliseconds timeout) {
    const auto status = process.waitForExit(timeout);
    if (!status || !WIFEXITED(*status)) return std::nullopt;
    return WEXITSTATUS(*status);
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

// The program started on a private display with its own data folder.
class WholeProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        display = XvfbServer::start({"+extension", "Composite", "+extension", "DAMAGE", "+extension", "RANDR"});
        ASSERT_NE(display, nullptr) << "Xvfb did not start";
        std::filesystem::create_directories(folder / "data");
        std::filesystem::create_directories(folder / "runtime");
        std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    }

    std::unique_ptr<ProgramProcess> startProgram() {
        const auto log = folder / ("program-" + std::to_string(++launches) + ".log");
        return ProgramProcess::start({QM_APP_PATH},
                                     {{"DISPLAY", display->display()},
                                      {"XDG_DATA_HOME", (folder / "data").string()},
                                      {"XDG_RUNTIME_DIR", (folder / "runtime").string()},
                                      {"QT_QPA_PLATFORM", "xcb"}},
                                     log);
    }

    // The one window of ours with exactly this title, once it is mapped.
    std::string waitForWindow(const std::string& title, std::chrono::milliseconds timeout = 15s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string ids =
                commandOutput(display->display(), "xdotool search --onlyvisible --name '^" + title + "$'");
            if (!ids.empty() && ids.find('\n') == std::string::npos) return ids;
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }

    Geometry geometry(const std::string& window) {
        std::istringstream lines(commandOutput(display->display(), "xdotool getwindowgeometry --shell " + window));
        Geometry g;
        for (std::string line; std::getline(lines, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::stoi(line.substr(eq + 1));
            if (key == "X") g.x = value;
            if (key == "Y") g.y = value;
            if (key == "WIDTH") g.width = value;
            if (key == "HEIGHT") g.height = value;
        }
        return g;
    }

    // Waits until the window has settled where it is expected; the last geometry seen.
    Geometry waitForGeometry(const std::string& window, const Geometry& expected) {
        Geometry g;
        for (int i = 0; i < 100; ++i) {
            g = geometry(window);
            if (g == expected) break;
            std::this_thread::sleep_for(50ms);
        }
        return g;
    }

    std::filesystem::path stateFile() const { return folder / "data" / "Quillomere" / "QuillomereState.json"; }

    std::unique_ptr<XvfbServer> display;
    TemporaryDirectory folder;
    int launches = 0;
};

TEST_F(WholeProgramTest, OpensItsWindowsLoadsAPresetFromTheCommandMenuAndQuitsWithTheChangeSaved) {
    // A saved Meeting preset that hides one application; the session itself hides nothing.
    PersistedAppState saved;
    for (auto& preset : saved.presets) {
        if (preset.title != "Meeting") continue;
        preset.policy.mode = VisibilityMode::blockList;
        preset.policy.blockList.applications.insert(AppIdentity{"org.example.Secret", "Secret"});
    }
    std::filesystem::create_directories(stateFile().parent_path());
    writeBytes(stateFile(), nlohmann::json(saved).dump(2));
    nlohmann::json meetingPolicy;
    for (const auto& preset : saved.presets)
        if (preset.title == "Meeting") meetingPolicy = preset.policy;

    auto program = startProgram();
    ASSERT_NE(program, nullptr);
    const std::string control = waitForWindow("Quillomere");
    const std::string output = waitForWindow("Quillomere Output");
    ASSERT_FALSE(control.empty()) << "no control window";
    ASSERT_FALSE(output.empty()) << "no Output window";

    // 520 by 170, centred, its bottom 140 points above the screen's bottom.
    EXPECT_EQ(waitForGeometry(control, {700, 770, 520, 170}), (Geometry{700, 770, 520, 170}));
    // Fitted to a 1920 by 1080 canvas and parked just beyond the bottom-right corner.
    EXPECT_EQ(waitForGeometry(output, {1920, 1080, 1766, 993}), (Geometry{1920, 1080, 1766, 993}));

    // The command menu from the control window's context menu: Panic Hide, Load Presentation, Load
    // Meeting. Ctrl+Q follows 100 ms later, while the save is still in its 300 ms pause.
    commandOutput(display->display(), "xdotool mousemove --window " + control + " 6 6 click 3");
    std::this_thread::sleep_for(500ms);
    const auto pressed = std::chrono::steady_clock::now();
    commandOutput(display->display(), "xdotool key Down Down Down Return sleep 0.1 key ctrl+q");
    const auto code = exitCode(*program, 5s);
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 3s);

    const auto state = nlohmann::json::parse(readBytes(stateFile()));
    EXPECT_EQ(state.at("policy"), meetingPolicy) << "the preset's rules reached the state file before the end";
}

TEST_F(WholeProgramTest, ASecondLaunchHandsOverToTheRunningProgramAndEnds) {
    auto first = startProgram();
    ASSERT_NE(first, nullptr);
    const std::string control = waitForWindow("Quillomere");
    ASSERT_FALSE(control.empty());

    auto second = startProgram();
    ASSERT_NE(second, nullptr);
    const auto code = exitCode(*second, 5s);
    ASSERT_TRUE(code.has_value()) << "the second launch kept running";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(first->isRunning());
    EXPECT_EQ(waitForWindow("Quillomere"), control) << "still one control window, shown";
    // A single search right after the hand-over once came back empty on a loaded machine although the
    // window stayed mapped (the search before found it), so it is asked again for a moment.
    std::string visible;
    for (int attempt = 0; attempt < 20 && visible != control; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(100ms);
        visible = commandOutput(display->display(), "xdotool search --onlyvisible --name '^Quillomere$'");
    }
    EXPECT_EQ(visible, control);

    // A signal ends it as Quit does.
    first->signal(SIGTERM);
    const auto firstExit = exitCode(*first, 5s);
    ASSERT_TRUE(firstExit.has_value());
    EXPECT_EQ(*firstExit, 0);
}

}  // namespace
}  // namespace qm::test
