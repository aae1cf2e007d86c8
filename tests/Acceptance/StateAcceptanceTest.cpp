// The state file through the real program: what a relaunch keeps, what kills leave, what an
// unreadable file becomes.

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "AcceptanceDesktop.h"
#include "AcceptanceScenes.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

nlohmann::json jsonOf(const PersistedAppState& state) { return state; }

// The state file's text once it differs from `before`; empty when it did not change within the time.
std::optional<std::string> waitForStateChange(const AcceptanceDesktop& desktop, const std::string& before,
                                              std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        try {
            std::string now = readBytes(desktop.stateFile());
            if (now != before) return now;
        } catch (const std::exception&) {
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

std::unique_ptr<AcceptanceDesktop> startDesktop(Manager manager) {
    std::string why;
    auto desktop = AcceptanceDesktop::start(manager, why);
    if (!desktop) ADD_FAILURE() << why;
    return desktop;
}

PersistedAppState preparedStateOn(AcceptanceDesktop& desktop) {
    PersistedAppState state = preparedState();
    const auto monitors = desktop.probe().monitorIDs();
    if (!monitors.empty()) state.selectedDisplayID = monitors.front();
    return state;
}

class StateAcceptance : public ::testing::TestWithParam<Manager> {};

// Each run starts from the file the previous one left; every field not touched by the preset it
// loads must come through unchanged, so the saved file shows what the program had loaded.
TEST_P(StateAcceptance, RelaunchesKeepEverySettingThatNoChangeTouched) {
    auto desktop = startDesktop(GetParam());
    ASSERT_TRUE(desktop);
    PersistedAppState expected = preparedStateOn(*desktop);
    desktop->writeState(expected);

    const struct {
        int menuItem;
        BuiltInPresetKind kind;
    } runs[] = {{kPresentationItem, BuiltInPresetKind::presentation},
                {kMeetingItem, BuiltInPresetKind::meeting},
                {kPresentationItem, BuiltInPresetKind::presentation}};
    for (const auto& run : runs) {
        SCOPED_TRACE(::testing::Message() << "loading " << (run.kind == BuiltInPresetKind::meeting ? "Meeting" : "Presentation"));
        std::string why;
        ASSERT_TRUE(desktop->launch(why)) << why;
        const std::string before = readBytes(desktop->stateFile());
        ASSERT_TRUE(desktop->chooseCommandMenuItem(run.menuItem));
        const auto saved = waitForStateChange(*desktop, before, 5s);
        ASSERT_TRUE(saved) << "no save after loading a preset; log:\n" << desktop->program()->log();
        expected = withPresetApplied(expected, run.kind);
        EXPECT_EQ(nlohmann::json::parse(*saved).dump(2), jsonOf(expected).dump(2));
        const auto status = desktop->quitWithKeys(5s);
        ASSERT_TRUE(status) << "Ctrl+Q did not end the program";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
        EXPECT_EQ(readBytes(desktop->stateFile()), *saved) << "quitting changed the saved state";
    }
}

INSTANTIATE_TEST_SUITE_P(, StateAcceptance, ::testing::Values(Manager::none, Manager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

// Kills at random moments while presets load one after the other: whatever moment a kill hits,
// the file holds one whole state of the ones the program went through, and the next launch reads it.
class KilledStateAcceptance : public ::testing::TestWithParam<int> {};

TEST_P(KilledStateAcceptance, KillsAtRandomMomentsLeaveOneWholeState) {
    constexpr int kKills = 10;
    auto desktop = startDesktop(Manager::none);
    ASSERT_TRUE(desktop);
    const PersistedAppState prepared = preparedStateOn(*desktop);
    desktop->writeState(prepared);
    const std::vector<std::string> possible = {
        jsonOf(prepared).dump(2), jsonOf(withPresetApplied(prepared, BuiltInPresetKind::presentation)).dump(2),
        jsonOf(withPresetApplied(prepared, BuiltInPresetKind::meeting)).dump(2)};

    std::mt19937 random(std::uint32_t(GetParam()) * 7919u + 17u);
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(::testing::Message() << "seed " << GetParam() << ", kill " << kill);
        std::string why;
        ASSERT_TRUE(desktop->launch(why)) << why;
        const int loads = std::uniform_int_distribution<int>(1, 3)(random);
        for (int i = 0; i < loads; ++i) {
            ASSERT_TRUE(desktop->chooseCommandMenuItem(random() % 2 ? kPresentationItem : kMeetingItem));
            // Around the 300 ms a save waits, so some kills fall before, some during, some after it.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 450)(random)));
        }
        desktop->program()->killNow();
        const auto state = desktop->readState();
        ASSERT_TRUE(state) << "the state file does not load: " << readBytes(desktop->stateFile());
        const std::string text = nlohmann::json::parse(readBytes(desktop->stateFile())).dump(2);
        EXPECT_NE(std::find(possible.begin(), possible.end(), text), possible.end()) << text;
    }
    // The last kill's file still starts the program with it.
    std::string why;
    ASSERT_TRUE(desktop->launch(why)) << why;
    ASSERT_TRUE(desktop->quitWithKeys(5s));
    for (const auto& entry : std::filesystem::directory_iterator(desktop->stateFolder()))
        EXPECT_TRUE(entry.path().filename() == "QuillomereState.json") << "left behind: " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(, KilledStateAcceptance, ::testing::Range(1, 6),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

// An unreadable file is kept under a second name, untouched, and the program starts as on a first
// launch: the first save after a change is the default state with only that change.
TEST(UnreadableStateAcceptance, AnUnreadableFileIsKeptAsideAndTheProgramStartsWithDefaults) {
    const std::string whole = jsonOf(preparedState()).dump(2);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not JSON", "{\"policy\": {\"mode\": "},
        {"no policy", "{\"isAlwaysOnTop\": false, \"outputFrameMode\": \"dynamic\"}"},
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"invalid UTF-8", "{\"policy\": \"\xff\xfe\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto desktop = startDesktop(Manager::none);
        ASSERT_TRUE(desktop);
        desktop->writeStateText(c.bytes);
        std::string why;
        ASSERT_TRUE(desktop->launch(why)) << why;
        ASSERT_TRUE(desktop->chooseCommandMenuItem(kMeetingItem));
        const auto saved = waitForStateChange(*desktop, c.bytes, 5s);
        ASSERT_TRUE(saved) << "no save after loading a preset; log:\n" << desktop->program()->log();
        PersistedAppState expected = withPresetApplied(PersistedAppState::defaultState(), BuiltInPresetKind::meeting);
        const auto monitors = desktop->probe().monitorIDs();
        ASSERT_FALSE(monitors.empty());
        expected.selectedDisplayID = monitors.front();
        EXPECT_EQ(nlohmann::json::parse(*saved).dump(2), jsonOf(expected).dump(2));
        EXPECT_EQ(readBytes(desktop->stateFolder() / "QuillomereState.unreadable.json"), c.bytes);
        ASSERT_TRUE(desktop->quitWithKeys(5s));
    }
}

}  // namespace
}  // namespace qm::test
