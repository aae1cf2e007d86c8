/*
 * Checks that state files in two forms load into exact values and that saving these values gives
 * the expected bytes. A golden file is copied in as the user's state file, loaded by one store and
 * saved by another, so what reaches the output has passed through PersistedAppState. The expected
 * values are built by hand in the tests, which shows a mistake in loading even if saving would
 * undo it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Services/PresetStoreFixture.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::readBytes;

// The path is compiled in through __FILE__, so the source tree must still be in place when the
// tests run.
const fs::path kData = fs::path(__FILE__).parent_path() / "data";

Date utc(year_month_day day, hours h, minutes m, seconds s = {}) { return Date{sys_days{day} + h + m + s}; }

// Loads a golden file as the user's state file, then saves it again.
class PresetStoreGoldenTest : public test::PresetStoreTestBase {
  protected:
    // copy_file throws if the target exists, so a test can call this once, before anything has
    // been saved.
    PersistedAppState load(const std::string& name) {
        fs::create_directories(folder());
        fs::copy_file(kData / name, stateFile());
        auto state = PresetStore(fileSystem, images).loadState();
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(persistenceLog().empty()) << persistenceLog().front();
        return state;
    }
    // Applications are kept in an unordered set, so comparing bytes is dependable only if saving
    // does not follow the set's own order.
    void expectSavedAs(const PersistedAppState& state, const std::string& golden) {
        PresetStore(fileSystem, images).saveState(state);
        EXPECT_EQ(readBytes(stateFile()), readBytes(kData / golden));
    }
};

TEST_F(PresetStoreGoldenTest, TodaysForm) {
    const auto state = load("state-current.json");

    const AppIdentity terminal{std::nullopt, "Terminal"};
    const AppIdentity editor{"org.example.Editor", "Editor"};
    const AppIdentity chat{"com.example.chat", "Chat"};
    VisibilityPolicy policy;
    policy.allowList.applications = {terminal, editor};
    // The second window lacks both optional values; they must load as nullopt and not as an empty
    // string or zero.
    policy.allowList.windows = {
        WindowIdentity{{"org.example.Browser", "Browser"}, "Slides \u2014 Quarterly Review", 4194311u},
        WindowIdentity{{std::nullopt, "Notes"}, "Agenda", std::nullopt}};
    policy.blockList.applications = {chat};
    EXPECT_EQ(state.policy, policy);
    EXPECT_EQ(state.selectedDisplayID, 69733382u);
    EXPECT_FALSE(state.isAlwaysOnTop);
    EXPECT_EQ(state.outputFrameMode, OutputFrameMode::dynamic);
    EXPECT_EQ(state.outputContentMode, OutputContentMode::sanitized);
    EXPECT_EQ(state.canvasBackground, (CanvasBackgroundSelection{CanvasBackgroundMode::gray, {}, {}}));
    const CameraOverlayConfiguration overlay{true,
                                             "usb-0000:00:14.0-1 HD Webcam",
                                             CameraPosition::topLeft,
                                             CameraShape::roundedSquare,
                                             true,
                                             1.25,
                                             12,
                                             24,
                                             30.5,
                                             40};
    EXPECT_EQ(state.cameraOverlay, overlay);

    // Starts from the built-in preset and sets what the file changes, so the fields left alone
    // here must load with their built-in values.
    auto presentation = SharePreset::builtIn(BuiltInPresetKind::presentation);
    presentation.policy.mode = VisibilityMode::blockList;
    presentation.policy.blockList.applications = {chat};
    // Zero is a display number like another here, distinct from nullopt; a loader that took zero
    // for no display would fail.
    presentation.selectedDisplayID = 0u;
    presentation.canvasBackground.mode = CanvasBackgroundMode::white;
    presentation.lastUpdated = utc(2024y / 3 / 9, 15h, 45min, 10s);
    SharePreset review;
    review.id = "custom.5f1c9b7e-2d3a-4c8e-9f60-1a2b3c4d5e6f";
    review.title = "Design review";
    review.symbolName = "bookmark";
    review.policy.allowList.applications = {terminal};
    review.outputFrameMode = OutputFrameMode::dynamic;
    review.outputContentMode = OutputContentMode::fullDesktop;
    review.canvasBackground = {CanvasBackgroundMode::customImage,
                               "CanvasBackgrounds/0f8fad5b-d9cb-469f-a165-70867728950e.jpg",
                               "Beach Caf\u00e9.jpg"};
    review.lastUpdated = utc(2024y / 4 / 30, 8h, 0min);
    EXPECT_EQ(state.presets, (std::vector<SharePreset>{
                                 presentation, SharePreset::builtIn(BuiltInPresetKind::meeting), review}));

    // The saved form has a golden file of its own, so the output need not repeat the input byte
    // for byte.
    expectSavedAs(state, "state-current.saved.json");
}

TEST_F(PresetStoreGoldenTest, PresetsInTheOlderForm) {
    const auto state = load("state-older.json");

    EXPECT_EQ(state.policy.mode, VisibilityMode::blockList);
    EXPECT_EQ(state.policy.blockList.applications, (std::unordered_set<AppIdentity>{{std::nullopt, "Mail"}}));
    EXPECT_EQ(state.selectedDisplayID, std::nullopt);
    EXPECT_TRUE(state.isAlwaysOnTop);
    EXPECT_EQ(state.cameraOverlay, CameraOverlayConfiguration::defaultConfiguration());

    auto presentation = SharePreset::builtIn(BuiltInPresetKind::presentation);
    presentation.policy.allowList.applications = {AppIdentity{"org.example.Editor", "Editor"}};
    // The preset keeps its own display, 2, although the state as a whole has none selected.
    presentation.selectedDisplayID = 2u;
    presentation.lastUpdated = utc(2023y / 11 / 20, 10h, 15min);
    SharePreset coding;
    coding.id = "custom.legacy.coding";
    coding.title = "Coding";
    coding.symbolName = "curlybraces";
    coding.lastUpdated = utc(2023y / 11 / 21, 9h, 0min);
    // The comparison includes the order of the presets, and the meeting preset must equal the
    // built-in one in full.
    EXPECT_EQ(state.presets, (std::vector<SharePreset>{
                                 presentation, SharePreset::builtIn(BuiltInPresetKind::meeting), coding}));

    expectSavedAs(state, "state-older.saved.json");
}

}  // namespace
}  // namespace qm
