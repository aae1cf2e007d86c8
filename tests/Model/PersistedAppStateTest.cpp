/*
 * Checks how the saved application state is read, written and tidied up. Only the policy is
 * required; other keys fall back to defaults when absent or null, but a single malformed value
 * rejects the whole state. The second half covers normalizedPresets, which puts one preset for
 * each built-in kind first, then the custom presets, and sees to it that no two share an id.
 * Normalizing a normalized list must change nothing, so saving and loading cannot make presets
 * drift.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "Model/JsonRead.h"
#include "Model/PersistedAppState.h"
#include "Model/Text.h"

namespace qm {
namespace {

using nlohmann::json;

// The policy is the one required key, so a state meant to read successfully has to include one.
constexpr const char* kPolicy =
    R"({"mode": "blockList", "allowList": {"applications": [], "windows": []},
        "blockList": {"applications": [{"applicationName": "Mail"}], "windows": []}})";

PersistedAppState readState(const json& object) { return readValue<PersistedAppState>(object); }

// Takes the other keys by value and sets the policy last, so a policy already present would be
// replaced.
json withPolicy(json rest = json::object()) {
    rest["policy"] = json::parse(kPolicy);
    return rest;
}

// Gives null for an absent key, which lets a caller compare fields that may not be written. An
// unset display is such a field: it is missing from both sides and must count as equal.
json field(const json& object, const char* key) { return object.contains(key) ? object.at(key) : json(); }

// The state has no equality of its own; its written form stands in for it.
void expectSameState(const PersistedAppState& actual, const PersistedAppState& expected) {
    EXPECT_EQ(json(actual), json(expected));
}

TEST(PersistedAppStateTest, DefaultsAreThoseOfAFirstLaunch) {
    const auto state = PersistedAppState::defaultState();
    EXPECT_EQ(state.policy, VisibilityPolicy{});
    EXPECT_EQ(state.selectedDisplayID, std::nullopt);
    EXPECT_EQ(state.presets, SharePreset::builtInPresets());
    EXPECT_TRUE(state.isAlwaysOnTop);
    EXPECT_EQ(state.outputFrameMode, OutputFrameMode::screen);
    EXPECT_EQ(state.outputContentMode, OutputContentMode::sanitized);
    EXPECT_EQ(state.canvasBackground, CanvasBackgroundSelection{});
    EXPECT_EQ(state.cameraOverlay, CameraOverlayConfiguration::defaultConfiguration());
}

TEST(PersistedAppStateTest, EveryOptionalKeyAbsentOrNullTakesItsDefault) {
    // A default state with just the policy filled in is what a file holding nothing else must
    // produce.
    PersistedAppState expected;
    expected.policy = readValue<VisibilityPolicy>(json::parse(kPolicy));
    expectSameState(readState(withPolicy()), expected);

    for (const char* key : {"selectedDisplayID", "presets", "isAlwaysOnTop", "outputFrameMode",
                            "outputContentMode", "canvasBackground", "cameraOverlay"}) {
        // The optional keys all start with values, so the blanked one must fall back by itself
        // while its neighbours are still present. The overlay is spelled out in full because a
        // partial one would throw. An empty preset list is a value of its own; only null or
        // absence brings back the default presets.
        json object =
            withPolicy(json::parse(R"({"selectedDisplayID": 5, "presets": [], "isAlwaysOnTop": false,
            "outputFrameMode": "dynamic", "outputContentMode": "fullDesktop", "canvasBackground": {"mode": "gray"},
            "cameraOverlay": {"isEnabled": true, "position": "topLeft", "shape": "square", "isMirrored": true,
                              "sizeScale": 2, "marginTop": 1, "marginBottom": 2, "marginLeft": 3,
                              "marginRight": 4}})"));
        // Null and absence are tried one after the other on the same object and must give the same
        // default.
        object[key] = nullptr;
        EXPECT_EQ(field(json(readState(object)), key), field(json(expected), key)) << key;
        object.erase(key);
        EXPECT_EQ(field(json(readState(object)), key), field(json(expected), key)) << key;
    }
}

TEST(PersistedAppStateTest, ReadsEveryKey) {
    // Display 0 is a valid selection and must not be confused with none. The unknown key "future"
    // is ignored.
    const auto state = readState(withPolicy(json::parse(R"({"selectedDisplayID": 0, "isAlwaysOnTop": false,
        "outputFrameMode": "dynamic", "outputContentMode": "fullDesktop",
        "canvasBackground": {"mode": "desktop", "imageDisplayName": "old.png"}, "future": {"x": 1}})")));
    EXPECT_EQ(state.policy.mode, VisibilityMode::blockList);
    EXPECT_EQ(state.selectedDisplayID, 0u);
    EXPECT_FALSE(state.isAlwaysOnTop);
    EXPECT_EQ(state.outputFrameMode, OutputFrameMode::dynamic);
    EXPECT_EQ(state.outputContentMode, OutputContentMode::fullDesktop);
    // An older canvas mode reads as black (and keeps its other fields).
    EXPECT_EQ(state.canvasBackground,
              (CanvasBackgroundSelection{CanvasBackgroundMode::black, std::nullopt, "old.png"}));
}

TEST(PersistedAppStateTest, OneMalformedValueFailsTheWholeFile) {
    // Absence is forgiven, a wrong value is not: nothing falls back to its default here. From the
    // fifth case on a valid policy is included, so the failure comes from the key under test and
    // not from a missing policy. The preset case shows that bad list entries are not dropped
    // quietly.
    const std::vector<std::pair<std::string, json>> cases = {
        {"no policy", json::parse(R"({"isAlwaysOnTop": true})")},
        {"null policy", json::parse(R"({"policy": null})")},
        {"not an object", json::parse(R"([])")},
        {"policy of the wrong type", json::parse(R"({"policy": "allowList"})")},
        {"negative display", withPolicy(json::parse(R"({"selectedDisplayID": -1})"))},
        {"display as text", withPolicy(json::parse(R"({"selectedDisplayID": "1"})"))},
        {"presets not a list", withPolicy(json::parse(R"({"presets": {}})"))},
        {"one unreadable preset",
         withPolicy(json::parse(R"({"presets": [{"id": "a"}, {"kind": "gaming"}]})"))},
        {"always on top as text", withPolicy(json::parse(R"({"isAlwaysOnTop": "yes"})"))},
        {"always on top as number", withPolicy(json::parse(R"({"isAlwaysOnTop": 1})"))},
        {"unknown frame", withPolicy(json::parse(R"({"outputFrameMode": "wide"})"))},
        {"unknown content", withPolicy(json::parse(R"({"outputContentMode": "all"})"))},
        {"canvas without mode", withPolicy(json::parse(R"({"canvasBackground": {}})"))},
        {"overlay without marginTop",
         withPolicy(
             json::parse(R"({"cameraOverlay": {"isEnabled": true, "position": "topLeft", "shape": "square",
             "isMirrored": true, "sizeScale": 2, "marginBottom": 2, "marginLeft": 3, "marginRight": 4}})"))},
    };
    for (const auto& [name, object] : cases) {
        EXPECT_THROW(readState(object), JsonError) << name;
    }
}

TEST(PersistedAppStateTest, WritesSelectedDisplayOnlyWhenSet) {
    PersistedAppState state;
    EXPECT_FALSE(json(state).contains("selectedDisplayID"));
    // The seven keys are written even at their default values; the selected display would be the
    // eighth.
    EXPECT_EQ(json(state).size(), 7u);
    // Zero tests that writing depends on whether a display is set, not on its number being
    // nonzero.
    state.selectedDisplayID = 0u;
    EXPECT_EQ(json(state)["selectedDisplayID"], 0);
    expectSameState(readState(json(state)), state);
}

// Supplies pristine built-in presets and helpers, so that the tests can state a stored list and
// compare it with the normalized one as plain vectors.
class NormalizedPresetsTest : public ::testing::Test {
  protected:
    static SharePreset custom(std::string id, std::string title) {
        // The id is replaced after creation so that the expected lists can name it literally.
        SharePreset preset = SharePreset::custom(title);
        preset.id = std::move(id);
        return preset;
    }
    // Runs the list through a complete state, since normalization works on the state and returns a
    // new one. The flag is set to false because its default is true: a result built from a fresh
    // state would lose it and fail the check.
    static std::vector<SharePreset> normalized(std::vector<SharePreset> presets) {
        PersistedAppState state;
        state.presets = std::move(presets);
        state.isAlwaysOnTop = false;
        const auto result = state.normalizedPresets();
        EXPECT_FALSE(result.isAlwaysOnTop);  // every other field stays
        return result.presets;
    }

    const SharePreset presentation = SharePreset::builtIn(BuiltInPresetKind::presentation);
    const SharePreset meeting = SharePreset::builtIn(BuiltInPresetKind::meeting);
};

TEST_F(NormalizedPresetsTest, BuiltInSlotsFirstThenCustomPresetsOnceEach) {
    const auto a = custom("custom.a", "A");
    const auto b = custom("custom.b", "B");
    const auto aAgain = custom("custom.a", "A again");
    // The stored order does not matter for the built-in slots, while custom presets keep theirs.
    // The second "custom.a" is dropped although its title differs, because the id decides what is
    // a duplicate and the first holder wins.
    EXPECT_EQ(normalized({a, meeting, b, aAgain, presentation}),
              (std::vector<SharePreset>{presentation, meeting, a, b}));
    // Missing slots are filled from the built-in presets, so even an empty list gives both.
    EXPECT_EQ(normalized({}), SharePreset::builtInPresets());
}

TEST_F(NormalizedPresetsTest, StoredBuiltInsStayAsStored) {
    // The first stored preset of a kind fills the slot with its own id and policy intact. The
    // later one is dropped, not merged, so its display 4 is lost, and the missing presentation
    // slot gets its stock form.
    auto savedMeeting = meeting;
    savedMeeting.id = "meeting.renamed";
    savedMeeting.policy.mode = VisibilityMode::blockList;
    savedMeeting.policy.blockList.applications = {AppIdentity{std::nullopt, "Mail"}};
    auto laterMeeting = meeting;
    laterMeeting.selectedDisplayID = 4u;
    EXPECT_EQ(normalized({savedMeeting, laterMeeting}),
              (std::vector<SharePreset>{presentation, savedMeeting}));
}

// A custom preset with a kind fills the slot as that kind's built-in preset, with its id and content, and
// stays among the custom presets without the kind under an id of its own: saved and read again, the
// list stays as it is.
TEST_F(NormalizedPresetsTest, KindDecidesTheSlotCategoryDecidesTheList) {
    auto kindless = presentation;
    kindless.builtInKind = std::nullopt;
    auto customMeeting = custom("custom.m", "My meeting");
    customMeeting.builtInKind = BuiltInPresetKind::meeting;
    customMeeting.selectedDisplayID = 3u;
    auto customMeetingLater = customMeeting;
    customMeetingLater.title = "Second";
    // Four presets go in and three come out. The first has no kind to fill a slot and is not
    // custom, so it disappears. The second takes the meeting slot ahead of the stock meeting,
    // which comes later, and the last one repeats the id "custom.m".
    const auto list = normalized({kindless, customMeeting, meeting, customMeetingLater});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], presentation);

    // The slot keeps the stock title "Meeting" but carries the custom preset's id and display.
    auto slot = meeting;
    slot.id = "custom.m";
    slot.selectedDisplayID = 3u;
    EXPECT_EQ(list[1], slot);

    auto copy = customMeeting;
    copy.builtInKind = std::nullopt;
    // The new id is generated and cannot be predicted, so it is copied from the result for the
    // comparison; its form is checked separately below.
    copy.id = list[2].id;
    EXPECT_EQ(list[2], copy);
    // The pattern is "custom." followed by a random (version 4) UUID in lower case: the third
    // group starts with 4 and the fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(
        list[2].id,
        std::regex("custom\\.[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << list[2].id;

    // This holds because the copy has lost its kind. If it had kept it, a second pass would meet
    // the same mixture again and could hand out another new id.
    EXPECT_EQ(normalized(list), list);  // what is saved reads back the same
}

// Whatever the file holds, every preset of the list has an id of its own; the first holder keeps it.
TEST_F(NormalizedPresetsTest, EveryPresetGetsAnIdOfItsOwn) {
    auto meetingAsPresentation = meeting;
    meetingAsPresentation.id = "presentation";
    auto presentationAsMeeting = presentation;
    presentationAsMeeting.id = "meeting";
    auto meetingAsCustom = meeting;
    meetingAsCustom.id = "custom.a";
    auto customMeeting = custom("custom.m", "Mine");
    customMeeting.builtInKind = BuiltInPresetKind::meeting;
    const auto a = custom("custom.a", "A");
    const auto clashWithPresentation = custom("presentation", "Clash");
    const auto composed = custom("caf\u00e9", "Composed");
    const auto decomposed = custom("cafe\u0301", "Decomposed");  // the same text, so the same id
    // The titles and ids describe the expected list position by position, so both must be as long
    // as the result.
    struct Case {
        const char* name;
        std::vector<SharePreset> stored;
        std::vector<std::string> titles;
        std::vector<std::optional<std::string>> ids;  // none: a new one
    };
    // Slots claim their ids before custom presets do, so the lone custom preset stored as
    // "presentation" is renamed even though no built-in was stored. A slot whose id is taken
    // returns to its stock id, as the meeting does in the third case. In the fourth, presentation
    // holds "meeting", meeting holds "custom.a", and A needs a new id. Two custom presets with one
    // id are treated as duplicates instead, so "Decomposed" is dropped, not renamed.
    const std::vector<Case> cases = {
        {"a custom preset with a kind",
         {customMeeting},
         {"Presentation", "Meeting", "Mine"},
         {"presentation", "custom.m", std::nullopt}},
        {"a custom preset under a built-in id",
         {clashWithPresentation},
         {"Presentation", "Meeting", "Clash"},
         {"presentation", "meeting", std::nullopt}},
        {"a built-in slot under the other's id",
         {presentation, meetingAsPresentation},
         {"Presentation", "Meeting"},
         {"presentation", "meeting"}},
        {"both slots under each other's id",
         {presentationAsMeeting, meetingAsCustom, a},
         {"Presentation", "Meeting", "A"},
         {"meeting", "custom.a", std::nullopt}},
        {"ids equal as Unicode text",
         {composed, decomposed},
         {"Presentation", "Meeting", "Composed"},
         {"presentation", "meeting", "caf\u00e9"}},
    };
    for (const auto& c : cases) {
        const auto list = normalized(c.stored);
        std::vector<std::string> titles;
        std::unordered_set<std::string> ids;
        for (const auto& preset : list) {
            titles.push_back(preset.title);
            // Ids are normalized before counting, so two spellings of the same text would shrink
            // the set and fail the size check below.
            ids.insert(text::nfc(preset.id));
        }
        EXPECT_EQ(titles, c.titles) << c.name;
        EXPECT_EQ(ids.size(), list.size()) << c.name;
        // Stops the test on a length mismatch, because the loop indexes both lists with the same
        // counter.
        ASSERT_EQ(list.size(), c.ids.size()) << c.name;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (c.ids[i]) {
                EXPECT_EQ(list[i].id, *c.ids[i]) << c.name << " " << i;
            } else {
                // A generated id differs from run to run, so only its prefix can be checked.
                EXPECT_EQ(list[i].id.rfind("custom.", 0), 0u) << c.name << " " << i;
            }
        }
        // The second pass must keep the generated ids too; otherwise presets would change identity
        // each time the state is loaded.
        EXPECT_EQ(normalized(list), list) << c.name;
    }
}

}  // namespace
}  // namespace qm
