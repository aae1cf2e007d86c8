// What reaches the Output window, read from outside through Composite while the sample
// applications change: the allow list, the block list, the program's own windows and Panic Hide.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "AcceptanceDesktop.h"
#include "AcceptanceScenes.h"
#include "OutputInspection.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kFirstFrame = 15s;
constexpr auto kPerChange = 500ms;
// Every round must make the deadline.
#ifdef __SANITIZE_ADDRESS__
constexpr long kBlankWithinMs = 500;  // measured about 120 ms: the sanitizer slows the program several times
#else
constexpr long kBlankWithinMs = 250;
#endif

// The key tool started and connected before the clock starts, so a deadline counts from the key and
// not from the start of a process, which a busy machine can make take a good part of it.
class ReadyKeyTool {
  public:
    explicit ReadyKeyTool(const std::string& display) {
        // Close-on-exec, so the tool holds no copy of the end it should see closed.
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        pid_ = spawnProcess({"xdotool", "-"}, {{"DISPLAY", display}}, in[0], out[1], -1);
        close(in[0]);
        close(out[1]);
        commands_ = fdopen(in[1], "w");
        answers_ = fdopen(out[0], "r");
        // Reads commands as they come: an answer shows it is running and has the display.
        char line[256];
        isReady_ = pid_ > 0 && commands_ && answers_ && std::fputs("getmouselocation\n", commands_) >= 0 &&
                   std::fflush(commands_) == 0 && std::fgets(line, sizeof line, answers_) != nullptr;
    }
    ~ReadyKeyTool() { finish(); }
    bool isReady() const { return isReady_; }
    // Sends the keys and waits for the tool to end; true when it ended well.
    bool press(const std::string& keys) {
        const bool sent = std::fputs(("key --clearmodifiers " + keys + "\n").c_str(), commands_) >= 0 &&
                          std::fflush(commands_) == 0;
        return finish() && sent;
    }

  private:
    bool finish() {
        if (commands_) std::fclose(std::exchange(commands_, nullptr));
        if (answers_) std::fclose(std::exchange(answers_, nullptr));
        int status = -1;
        if (pid_ > 0) waitpid(std::exchange(pid_, -1), &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    pid_t pid_ = -1;
    std::FILE* commands_ = nullptr;
    std::FILE* answers_ = nullptr;
    bool isReady_ = false;
};

class OutputAcceptance : public ::testing::TestWithParam<Manager> {
protected:
    void SetUp() override {
        std::string why;
        desktop = AcceptanceDesktop::start(GetParam(), why);
        ASSERT_TRUE(desktop) << why;
        lime = desktop->addSample({kLime, colour::lime, "320x240+80+80", 2, true, colour::limeBar});
        plum = desktop->addSample({kPlum, colour::plum, "320x240+820+120", 2, true, colour::plumBar});
        ochre = desktop->addSample({kOchre, colour::ochre, "300x200+1300+560", 1, false, std::nullopt});
        ASSERT_TRUE(lime && plum && ochre) << "cannot start " << sampleAppPath();
    }

    void launchWith(const VisibilityPolicy& policy) {
        PersistedAppState state;
        state.policy = policy;
        desktop->writeState(state);
        std::string why;
        ASSERT_TRUE(desktop->launch(why)) << why;
    }

    struct Change {
        const char* what;
        SampleClient* client;
        std::string command;
    };

    // Every change the excluded applications can make, each followed by a look at the output.
    std::vector<Change> changes() {
        const std::string limeWindow = std::to_string(lime->windows().front());
        return {
            {"nothing changes", nullptr, ""},
            {"a kept-out window moves over a shared one", plum, "move @0 120 120"},
            {"it is raised", plum, "raise @0"},
            {"the shared one is raised over it", lime, "raise @0"},
            {"the kept-out application opens a window", plum, "new 300x200+160+160"},
            {"it opens a menu over the shared window", plum, "popup 200x260+140+100 " + SampleClient::hex(colour::menu)},
            {"it opens a tooltip", plum, "tooltip 240x40+150+300 " + SampleClient::hex(colour::tip)},
            {"it puts a window of its own inside the shared one", plum,
             "child " + limeWindow + " 120x80+20+20 " + SampleClient::hex(colour::menu)},
            {"it repaints a window", plum, "color @0 " + SampleClient::hex(colour::menu)},
            {"it destroys a window", plum, "destroy @1"},
        };
    }

    void runChanges(const OutputExpectation& expectation) {
        for (const auto& change : changes()) {
            SCOPED_TRACE(change.what);
            if (change.client) {
                ASSERT_NE(change.client->execute(change.command).rfind("error", 0), 0u);
            }
            const auto result = inspectOutput(*desktop, expectation, kPerChange, "change");
            EXPECT_EQ(result.firstProblem, "") << "over " << result.frames << " frames";
        }
    }

    std::unique_ptr<AcceptanceDesktop> desktop;
    SampleClient *lime = nullptr, *plum = nullptr, *ochre = nullptr;
};

TEST_P(OutputAcceptance, AnAllowListShowsTheAllowedApplicationAndNeverAnother) {
    VisibilityPolicy policy;
    policy.allowList.applications = {sampleApplication(kLime)};
    launchWith(policy);
    const OutputExpectation expectation{{colour::lime},
                                        {colour::plum, colour::plumBar, colour::ochre, colour::menu, colour::tip}};
    ASSERT_TRUE(waitUntilShown(*desktop, expectation, kFirstFrame)) << desktop->program()->log();
    runChanges(expectation);
}

TEST_P(OutputAcceptance, ABlockListShowsEverythingButTheBlockedApplication) {
    VisibilityPolicy policy;
    policy.mode = VisibilityMode::blockList;
    policy.blockList.applications = {sampleApplication(kPlum)};
    launchWith(policy);
    const OutputExpectation expectation{{colour::lime, colour::ochre},
                                        {colour::plum, colour::plumBar, colour::menu, colour::tip}};
    ASSERT_TRUE(waitUntilShown(*desktop, expectation, kFirstFrame)) << desktop->program()->log();
    runChanges(expectation);
}

// The program's windows lie on a shared window that covers the screen; wherever they are, the output
// must show that window, so any pixel of theirs would be a pixel of another colour inside it.
TEST_P(OutputAcceptance, TheProgramsOwnWindowsNeverShow) {
    // Repainting without a visible change keeps frames coming, so the pointer drawn in them is where
    // it is now, outside the wall.
    auto* wall = desktop->addSample({"Acceptance Wall", colour::lime, "1800x1000+60+40", 1, true, colour::lime});
    ASSERT_TRUE(wall);
    desktop->xdotool({"mousemove", "5", "5"});
    launchWith(VisibilityPolicy{VisibilityMode::blockList, {}, {}});
    const OutputExpectation expectation{{colour::lime}, {}};
    ASSERT_TRUE(waitUntilShown(*desktop, expectation, kFirstFrame)) << desktop->program()->log();

    const auto onlyWall = [&](const std::string& moment) {
        SCOPED_TRACE(moment);
        for (int frame = 0; frame < 6; ++frame) {
            const auto image = desktop->outputPixels();
            ASSERT_TRUE(image);
            int left = image->width, top = image->height, right = -1, bottom = -1;
            for (int y = 0; y < image->height; ++y)
                for (int x = 0; x < image->width; ++x)
                    if (isNear(image->at(x, y), colour::lime, kAbsentTolerance)) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            ASSERT_GT(right - left, 200) << "the shared window is missing";
            std::size_t foreign = 0;
            for (int y = top + 3; y <= bottom - 3; ++y)
                for (int x = left + 3; x <= right - 3; ++x)
                    foreign += !isNear(image->at(x, y), colour::lime, kAbsentTolerance);
            if (foreign) {
                ADD_FAILURE() << foreign << " pixels inside the shared window are not its own; saved as "
                              << desktop->saveImage(*image, "own-windows");
                return;
            }
            std::this_thread::sleep_for(60ms);
        }
    };
    onlyWall("control window and preview panel");
    // A press on the deck's first tile opens its popover: one more window of the program's.
    const pid_t pid = desktop->program()->pid();
    const std::size_t windowsBefore = desktop->probe().windowsOf(pid).size();
    const std::string control = std::to_string(desktop->controlWindow());
    desktop->xdotool({"mousemove", "--window", control, "--sync", "80", "120", "click", "1", "mousemove", "5", "5"});
    std::this_thread::sleep_for(400ms);
    ASSERT_GT(desktop->probe().windowsOf(pid).size(), windowsBefore) << "no popover opened";
    onlyWall("with a popover open");
}

// Panic Hide blanks within 250 ms of the key, stays blank while the shared windows keep changing and
// the excluded ones too, and Resume brings the picture back. Three rounds, so that one moment when
// other processes starve the program does not decide.
TEST_P(OutputAcceptance, PanicHideBlanksAtOnceAndResumeBringsThePictureBack) {
    VisibilityPolicy policy;
    policy.allowList.applications = {sampleApplication(kLime)};
    launchWith(policy);
    const OutputExpectation showing{{colour::lime}, {colour::plum, colour::ochre}};
    ASSERT_TRUE(waitUntilShown(*desktop, showing, kFirstFrame)) << desktop->program()->log();
    const OutputExpectation blank{{}, {colour::lime, colour::limeBar, colour::plum, colour::plumBar, colour::ochre}, 0};
    const std::vector<std::vector<std::string>> changesWhileHidden = {
        {"move @0 400 300", "raise @1"}, {"new 300x200+500+500", "move @1 60 700"}, {"raise @0", "move @0 90 90"}};

    std::vector<long> delays;
    for (const auto& commands : changesWhileHidden) {
        SCOPED_TRACE(::testing::Message() << "round " << delays.size() + 1);
        ASSERT_TRUE(desktop->xdotool({"windowfocus", "--sync", std::to_string(desktop->controlWindow())}));
        ReadyKeyTool keys(desktop->display());
        ASSERT_TRUE(keys.isReady());
        const auto pressed = std::chrono::steady_clock::now();
        ASSERT_TRUE(keys.press("ctrl+shift+h"));
        // From the key until the first picture without a captured pixel has been read: the longest the
        // output can have kept one.
        std::chrono::steady_clock::time_point read;
        const auto image = desktop->waitForOutput(
            [&](const RgbImage& i) {
                read = std::chrono::steady_clock::now();
                return i.count(colour::lime, kAbsentTolerance) == 0 && i.count(colour::limeBar, kAbsentTolerance) == 0;
            },
            3s, 0ms);
        delays.push_back(long(std::chrono::duration_cast<std::chrono::milliseconds>(read - pressed).count()));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->count(colour::lime, kAbsentTolerance), 0u) << "Panic Hide did not blank the output";
        for (const auto& command : commands) {
            SCOPED_TRACE(command);
            ASSERT_NE(lime->execute(command).rfind("error", 0), 0u);
            ASSERT_NE(plum->execute(command).rfind("error", 0), 0u);
            const auto result = inspectOutput(*desktop, blank, 300ms, "panic");
            EXPECT_EQ(result.firstProblem, "");
        }
        ASSERT_TRUE(desktop->pressKeys("ctrl+shift+h"));
        ASSERT_TRUE(waitUntilShown(*desktop, showing, 5s)) << "Resume did not bring the shared window back";
    }
    const std::string seen = std::to_string(delays[0]) + " " + std::to_string(delays[1]) + " " + std::to_string(delays[2]);
    RecordProperty("blanked_after_ms", seen);
    EXPECT_LE(*std::max_element(delays.begin(), delays.end()), kBlankWithinMs)
        << "the output was seen blank " << seen << " ms after the key";
}

INSTANTIATE_TEST_SUITE_P(, OutputAcceptance, ::testing::Values(Manager::none, Manager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

// A window rule names a window by number; once its process is gone, another process's window under
// the same number is not that window.
TEST(WindowNumberAcceptance, AWindowNumberReusedByAnotherProcessIsNotShown) {
    std::string why;
    auto desktop = AcceptanceDesktop::start(Manager::none, why);
    ASSERT_TRUE(desktop) << why;
    auto lime = SampleClient::start(desktop->display(), {kLime, colour::lime, "400x300+200+200", 1, true, colour::limeBar});
    ASSERT_TRUE(lime);
    const xcb_window_t number = lime->windows().front();
    PersistedAppState state;
    state.policy.allowList.windows = {WindowIdentity{sampleApplication(kLime), kLime, number}};
    desktop->writeState(state);
    ASSERT_TRUE(desktop->launch(why)) << why;
    ASSERT_TRUE(waitUntilShown(*desktop, {{colour::lime}, {}}, kFirstFrame)) << desktop->program()->log();

    lime->kill();
    // The server hands the lowest free client slot to the next connection, so a few processes in a
    // row reach the slot the shared one had, and with it its first window's number.
    std::vector<std::unique_ptr<SampleClient>> others;
    bool reused = false;
    for (int i = 0; i < 16 && !reused; ++i) {
        auto other = SampleClient::start(desktop->display(), {kPlum, colour::plum, "400x300+200+200", 1, true, colour::plumBar});
        ASSERT_TRUE(other);
        reused = other->windows().front() == number;
        others.push_back(std::move(other));
    }
    if (!reused) GTEST_SKIP() << "no later process got window number " << number;
    const auto result = inspectOutput(*desktop, {{}, {colour::plum, colour::plumBar}, 0}, 3s, "reused");
    EXPECT_EQ(result.firstProblem, "") << "over " << result.frames << " frames";
}

}  // namespace
}  // namespace qm::test
