/*
 * Checks how share presets are created, summarised, compared, hashed and stored as JSON. Reading
 * covers two layouts: the current one, recognised by its id, and an older one that has only a kind
 * and is turned into a current preset. Presets come from the builtIn and custom factories or from
 * fullPreset, are changed in one respect, and are then compared with an expected preset as a
 * whole. The tables pair a small change function with its expected outcome, so a new field needs
 * an entry in the equality list as well as in the JSON tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Model/JsonRead.h"
#include "Model/SharePreset.h"

namespace qm {
namespace {

using nlohmann::json;
using namespace std::chrono;

const AppIdentity kEditor{"com.example.editor", "Editor"};
const AppIdentity kMail{std::nullopt, "Mail"};
const WindowIdentity kNotes{kEditor, "Notes", 7u};
// A date in whole seconds, because the JSON form holds nothing finer. It is written as
// "2024-05-01T09:30:00Z".
const Date kSaved{sys_days{2024y / 5 / 1} + 9h + 30min};

// Reads one preset from text. The text must itself be valid JSON, because json::parse runs before
// readValue and reports syntax errors on its own.
SharePreset readPreset(std::string_view text) { return readValue<SharePreset>(json::parse(text)); }

TEST(SharePresetTest, BuiltInPresetsInKindOrder) {
    const auto presets = SharePreset::builtInPresets();
    ASSERT_EQ(presets.size(), 2u);
    // The order of this table is the order in which builtInPresets must return its entries.
    const std::vector<std::tuple<BuiltInPresetKind, std::string, std::string, std::string>> expected = {
        {BuiltInPresetKind::presentation, "presentation", "Presentation", "rectangle.on.rectangle.angled"},
        {BuiltInPresetKind::meeting, "meeting", "Meeting", "person.2.crop.square.stack"},
    };
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const auto& [kind, id, title, symbol] = expected[i];
        // Starts from a default preset and sets only the five identifying fields, so the
        // comparison also proves that the other fields of a built-in preset keep their defaults.
        SharePreset fresh;
        fresh.id = id;
        fresh.title = title;
        fresh.symbolName = symbol;
        fresh.category = PresetCategory::builtIn;
        fresh.builtInKind = kind;
        EXPECT_EQ(presets[i], fresh);
        EXPECT_EQ(presets[i], SharePreset::builtIn(kind));
        EXPECT_FALSE(presets[i].hasSavedConfiguration());
        EXPECT_EQ(presets[i].summaryText(), "Nothing is currently selected \u2022 Frame Screen");
    }
}

TEST(SharePresetTest, CustomPresetsGetANewLowerCaseIdentifier) {
    // The form of a random, version 4 UUID in lower case: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    const std::regex idForm("custom\\.[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        const auto preset = SharePreset::custom("  Demo \u2022 Day ");
        EXPECT_TRUE(std::regex_match(preset.id, idForm)) << preset.id;
        ids.insert(preset.id);
        // The title is stored exactly as given. The surrounding spaces are not trimmed.
        EXPECT_EQ(preset.title, "  Demo \u2022 Day ");
        EXPECT_EQ(preset.symbolName, "bookmark");
        EXPECT_EQ(preset.category, PresetCategory::custom);
        EXPECT_EQ(preset.builtInKind, std::nullopt);
        EXPECT_FALSE(preset.hasSavedConfiguration());
    }
    // A set drops duplicates, so 50 entries mean that no identifier came up twice.
    EXPECT_EQ(ids.size(), 50u);
}

// One change to a fresh preset, with the two results expected afterwards. They are listed
// separately because a preset can have a saved configuration and still show the short summary.
struct ContentCase {
    const char* name;
    std::function<void(SharePreset&)> change;
    bool hasSavedConfiguration;
    std::string summary;
};

TEST(SharePresetTest, SavedConfigurationAndSummary) {
    const std::string shortText = "Nothing is currently selected \u2022 Frame Screen";
    // The second and third cases separate the two results: switching to an empty block list, or
    // adding a rule to the list that is not active, counts as a saved configuration but leaves the
    // short text. A date, a display or another output setting brings the long text even with 0
    // apps and 0 windows. Display 0 counts as a chosen display, so the check must look at whether
    // a value is present and not at whether it is zero.
    const std::vector<ContentCase> cases = {
        {"fresh", [](SharePreset&) {}, false, shortText},
        {"empty block list", [](SharePreset& p) { p.policy.mode = VisibilityMode::blockList; }, true,
         shortText},
        {"inactive rules only", [](SharePreset& p) { p.policy.blockList.applications = {kMail}; }, true,
         shortText},
        {"date only", [](SharePreset& p) { p.lastUpdated = kSaved; }, true,
         "Sanitized Windows \u2022 Allow List \u2022 0 apps \u2022 0 windows \u2022 Frame Screen \u2022 "
         "Canvas Black"},
        {"display", [](SharePreset& p) { p.selectedDisplayID = 0u; }, true,
         "Sanitized Windows \u2022 Allow List \u2022 0 apps \u2022 0 windows \u2022 Frame Screen \u2022 "
         "Canvas Black"},
        {"frame", [](SharePreset& p) { p.outputFrameMode = OutputFrameMode::dynamic; }, true,
         "Sanitized Windows \u2022 Allow List \u2022 0 apps \u2022 0 windows \u2022 Frame Dynamic \u2022 "
         "Canvas Black"},
        {"content", [](SharePreset& p) { p.outputContentMode = OutputContentMode::fullDesktop; }, true,
         "Full Desktop \u2022 Allow List \u2022 0 apps \u2022 0 windows \u2022 Frame Screen \u2022 Canvas "
         "Black"},
        {"canvas mode", [](SharePreset& p) { p.canvasBackground.mode = CanvasBackgroundMode::gray; }, true,
         "Sanitized Windows \u2022 Allow List \u2022 0 apps \u2022 0 windows \u2022 Frame Screen \u2022 "
         "Canvas Gray"},
        {"image name on a black canvas",
         [](SharePreset& p) { p.canvasBackground.imageDisplayName = "photo.png"; }, true,
         "Sanitized Windows \u2022 Allow List \u2022 0 apps \u2022 0 windows \u2022 Frame Screen \u2022 "
         "Canvas Black"},
        {"one blocked app",
         [](SharePreset& p) {
             // The counts come from the list that the mode selects. The same Mail rule gives no
             // count in the inactive case above, but "1 apps" here, where the block list is
             // active.
             p.policy.mode = VisibilityMode::blockList;
             p.policy.blockList.applications = {kMail};
         },
         true,
         "Sanitized Windows \u2022 Block List \u2022 1 apps \u2022 0 windows \u2022 Frame Screen \u2022 "
         "Canvas Black"},
        {"everything",
         [](SharePreset& p) {
             // The braces hold applications first, then windows, which gives "2 apps" and "1
             // windows". The plural does not change with the number.
             p.policy.allowList = {{kEditor, kMail}, {kNotes}};
             p.outputContentMode = OutputContentMode::fullDesktop;
             p.outputFrameMode = OutputFrameMode::dynamic;
             // The order is mode, relative path, display name. The summary says only "Image" and
             // shows neither of the two names.
             p.canvasBackground = {CanvasBackgroundMode::customImage, "CanvasBackgrounds/a.png", "a.png"};
         },
         true,
         "Full Desktop \u2022 Allow List \u2022 2 apps \u2022 1 windows \u2022 Frame Dynamic \u2022 Canvas "
         "Image"},
        {"white canvas", [](SharePreset& p) { p.canvasBackground.mode = CanvasBackgroundMode::white; }, true,
         "Sanitized Windows \u2022 Allow List \u2022 0 apps \u2022 0 windows \u2022 Frame Screen \u2022 "
         "Canvas White"},
    };
    for (const auto& c : cases) {
        // Runs each change on a built-in and on a custom preset, so neither result may depend on
        // the category or the title. The loop variable is a copy, which leaves change free to
        // modify it.
        for (auto preset : {SharePreset::builtIn(BuiltInPresetKind::meeting), SharePreset::custom("Mine")}) {
            c.change(preset);
            EXPECT_EQ(preset.hasSavedConfiguration(), c.hasSavedConfiguration) << c.name;
            EXPECT_EQ(preset.summaryText(), c.summary) << c.name;
        }
    }
}

// Builds a preset with values in the parts that a plain preset leaves unset, such as the display,
// the image and the date. The equality and JSON tests start from it, so a change here also changes
// the JSON text expected below.
SharePreset fullPreset() {
    SharePreset preset = SharePreset::builtIn(BuiltInPresetKind::presentation);
    preset.policy.allowList = {{kEditor}, {kNotes}};
    // The largest unsigned 32-bit value must pass through JSON unchanged. The next number,
    // 4294967296, is among the rejected inputs further down.
    preset.selectedDisplayID = 4294967295u;
    preset.outputFrameMode = OutputFrameMode::dynamic;
    preset.outputContentMode = OutputContentMode::fullDesktop;
    preset.canvasBackground = {CanvasBackgroundMode::customImage, "CanvasBackgrounds/a.png", "a.png"};
    preset.lastUpdated = kSaved;
    return preset;
}

TEST(SharePresetTest, EveryFieldTakesPartInEquality) {
    const SharePreset base = fullPreset();
    // Each entry alters one part of the base, and must alter it to a different value or the
    // comparison fails. The date moves by a single microsecond, so equality is finer than the
    // whole seconds kept in JSON.
    const std::vector<std::function<void(SharePreset&)>> changes = {
        [](SharePreset& p) { p.id = "presentation2"; },
        [](SharePreset& p) { p.title = "Talk"; },
        [](SharePreset& p) { p.symbolName = "bookmark"; },
        [](SharePreset& p) { p.category = PresetCategory::custom; },
        [](SharePreset& p) { p.builtInKind = std::nullopt; },
        [](SharePreset& p) { p.builtInKind = BuiltInPresetKind::meeting; },
        [](SharePreset& p) { p.policy.mode = VisibilityMode::blockList; },
        [](SharePreset& p) { p.policy.allowList.windows.clear(); },
        [](SharePreset& p) { p.selectedDisplayID = std::nullopt; },
        [](SharePreset& p) { p.selectedDisplayID = 0u; },
        [](SharePreset& p) { p.outputFrameMode = OutputFrameMode::screen; },
        [](SharePreset& p) { p.outputContentMode = OutputContentMode::sanitized; },
        [](SharePreset& p) { p.canvasBackground.imageDisplayName = "b.png"; },
        [](SharePreset& p) { p.lastUpdated += microseconds{1}; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // A new copy for each change keeps an earlier change from hiding a field that is left out
        // of the comparison.
        SharePreset changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base) << "change " << i;
        // Different hashes are not guaranteed for different values in general. For these fixed
        // values they show that the changed field goes into the hash.
        EXPECT_NE(std::hash<SharePreset>{}(changed), std::hash<SharePreset>{}(base)) << "change " << i;
    }

    SharePreset decomposed = base;
    // An e followed by the combining accent U+0301, against the single character U+00E9 below. The
    // bytes differ but the text is canonically equivalent, so the presets must be equal, and equal
    // presets must have equal hashes.
    decomposed.title = "Pre\u0301sentation";
    SharePreset composed = base;
    composed.title = "Pr\u00E9sentation";
    EXPECT_EQ(decomposed, composed);
    EXPECT_EQ(std::hash<SharePreset>{}(decomposed), std::hash<SharePreset>{}(composed));
}

TEST(SharePresetTest, WritesTheCurrentForm) {
    // Comparing parsed values instead of text makes key order and white space irrelevant. Both
    // rule lists are written, including the empty one that is not active.
    EXPECT_EQ(json(fullPreset()), json::parse(R"({
        "id": "presentation", "title": "Presentation", "symbolName": "rectangle.on.rectangle.angled",
        "category": "builtIn", "builtInKind": "presentation",
        "policy": {"mode": "allowList",
                   "allowList": {"applications": [{"bundleIdentifier": "com.example.editor", "applicationName": "Editor"}],
                                 "windows": [{"application": {"bundleIdentifier": "com.example.editor",
                                                              "applicationName": "Editor"},
                                              "windowTitle": "Notes", "lastWindowID": 7}]},
                   "blockList": {"applications": [], "windows": []}},
        "selectedDisplayID": 4294967295,
        "outputFrameMode": "dynamic", "outputContentMode": "fullDesktop",
        "canvasBackground": {"mode": "customImage", "imageRelativePath": "CanvasBackgrounds/a.png",
                             "imageDisplayName": "a.png"},
        "lastUpdated": "2024-05-01T09:30:00Z"})"));

    // Shows what is left out for unset values: no builtInKind, no selectedDisplayID and no image
    // names, where null would not match. The date is still written when it was never set, as the
    // first day of year 1.
    SharePreset plain;
    plain.id = "custom.1";
    plain.title = "Plain";
    plain.symbolName = "bookmark";
    EXPECT_EQ(json(plain), json::parse(R"({
        "id": "custom.1", "title": "Plain", "symbolName": "bookmark", "category": "custom",
        "policy": {"mode": "allowList", "allowList": {"applications": [], "windows": []},
                   "blockList": {"applications": [], "windows": []}},
        "outputFrameMode": "screen", "outputContentMode": "sanitized", "canvasBackground": {"mode": "black"},
        "lastUpdated": "0001-01-01T00:00:00Z"})"));
}

TEST(SharePresetTest, RoundTripsToTheWholeSecond) {
    SharePreset preset = fullPreset();
    // The date becomes 09:30:00.750, and the fraction is lost in the text. The expected preset is
    // therefore floored to 09:30:00 before the comparison.
    preset.lastUpdated += milliseconds{750};
    // Goes through dump and parse, so the preset survives as real text and not only as a json
    // object in memory.
    const SharePreset read = readValue<SharePreset>(json::parse(json(preset).dump()));
    SharePreset expected = preset;
    expected.lastUpdated = floor<seconds>(preset.lastUpdated);
    EXPECT_EQ(read, expected);

    auto custom = SharePreset::custom("Mine");
    EXPECT_EQ(readValue<SharePreset>(json(custom)), custom);
    // A date that was never set must come back as exactly kDistantPast, or a fresh preset would
    // gain a saved configuration just by being stored and read.
    EXPECT_EQ(readValue<SharePreset>(json(custom)).lastUpdated, kDistantPast);
}

TEST(SharePresetTest, ReadsTheCurrentFormWithDefaults) {
    // The preset expected when only the id is known. A missing key and a null give the same
    // defaults, and the older "kind" key is ignored as soon as an id is present.
    SharePreset onlyId;
    onlyId.id = "x";
    onlyId.title = "Preset";
    onlyId.symbolName = "bookmark";
    EXPECT_EQ(readPreset(R"({"id": "x"})"), onlyId);
    EXPECT_EQ(readPreset(R"({"id": "x", "category": null, "builtInKind": null, "policy": null,
                             "selectedDisplayID": null, "outputFrameMode": null, "outputContentMode": null,
                             "canvasBackground": null, "lastUpdated": null, "title": null,
                             "symbolName": null, "kind": "coding", "unknown": [1]})"),
              onlyId);

    // A built-in kind decides the texts; the stored ones are not even read.
    const auto meeting = readPreset(R"({"id": "renamed", "category": "builtIn", "builtInKind": "meeting",
                                        "title": 5, "symbolName": "star", "selectedDisplayID": 3})");
    // The id is the exception: it is kept as stored, while title and symbol come from the kind.
    // The number stored as title would otherwise fail the read.
    EXPECT_EQ(meeting.id, "renamed");
    EXPECT_EQ(meeting.title, "Meeting");
    EXPECT_EQ(meeting.symbolName, "person.2.crop.square.stack");
    EXPECT_EQ(meeting.selectedDisplayID, 3u);

    // Without a kind there are no built-in texts to use, so the general defaults apply while the
    // category stays built-in.
    const auto noKind = readPreset(R"({"id": "b", "category": "builtIn"})");
    EXPECT_EQ(noKind.category, PresetCategory::builtIn);
    EXPECT_EQ(noKind.title, "Preset");
    EXPECT_EQ(noKind.symbolName, "bookmark");

    // A custom preset may carry a kind and still keeps its own texts.
    const auto customWithKind = readPreset(R"({"id": "c", "builtInKind": "meeting", "title": "Mine"})");
    EXPECT_EQ(customWithKind.category, PresetCategory::custom);
    EXPECT_EQ(customWithKind.builtInKind, BuiltInPresetKind::meeting);
    EXPECT_EQ(customWithKind.title, "Mine");
}

TEST(SharePresetTest, ReadsTheOlderFormKeyedByKind) {
    // A missing or null id together with a kind selects the older layout. In that layout only the
    // policy, the display and the date are carried over; the frame mode, canvas and title in the
    // inputs below have no effect on the result.
    const auto freshMeeting = SharePreset::builtIn(BuiltInPresetKind::meeting);
    EXPECT_EQ(readPreset(R"({"kind": "meeting"})"), freshMeeting);
    EXPECT_EQ(readPreset(R"({"id": null, "kind": "meeting", "policy": null})"), freshMeeting);

    // With content, the policy read (or the kind's own empty one) is kept; without, the default content.
    auto meetingWithDisplay = freshMeeting;
    meetingWithDisplay.selectedDisplayID = 2u;
    // The JSON holds no policy, so the kind supplies its own, and for a meeting that is block list
    // mode. freshMeeting is in allow list mode, so the two paths must not be mixed up.
    meetingWithDisplay.policy.mode = VisibilityMode::blockList;
    EXPECT_EQ(readPreset(R"({"kind": "meeting", "selectedDisplayID": 2})"), meetingWithDisplay);

    auto presentation = SharePreset::builtIn(BuiltInPresetKind::presentation);
    // An active rule and a date are both content, so the policy and the date are taken over as
    // read.
    presentation.policy.allowList.applications = {kMail};
    presentation.lastUpdated = kSaved;
    EXPECT_EQ(readPreset(R"({"kind": "presentation", "lastUpdated": "2024-05-01T09:30:00Z",
                             "policy": {"mode": "allowList", "blockList": {"applications": [], "windows": []},
                                        "allowList": {"applications": [{"applicationName": "Mail"}],
                                                      "windows": []}}})"),
              presentation);

    // Rules only in the inactive list are no content: the preset comes back fresh.
    EXPECT_EQ(readPreset(R"({"kind": "meeting",
                             "policy": {"mode": "blockList", "blockList": {"applications": [], "windows": []},
                                        "allowList": {"applications": [{"applicationName": "Mail"}],
                                                      "windows": []}},
                             "outputFrameMode": "dynamic", "title": "Ignored"})"),
              freshMeeting);

    // This older kind has no built-in counterpart. It becomes a custom preset with a fixed id,
    // title and symbol, so reading the same data twice gives the same preset and not a new random
    // id.
    SharePreset coding;
    coding.id = "custom.legacy.coding";
    coding.title = "Coding";
    coding.symbolName = "curlybraces";
    EXPECT_EQ(readPreset(R"({"kind": "coding"})"), coding);
    // Display and date are carried over, while the white canvas in the input is dropped and the
    // default canvas stays.
    coding.selectedDisplayID = 9u;
    coding.lastUpdated = kSaved;
    EXPECT_EQ(readPreset(R"({"kind": "coding", "selectedDisplayID": 9, "lastUpdated": "2024-05-01T09:30:00Z",
                             "canvasBackground": {"mode": "white"}})"),
              coding);
}

TEST(SharePresetTest, MalformedValuesFailThePreset) {
    // One bad value fails the whole preset; it is not replaced by the default that null would
    // give. Names are case-sensitive, so "Meeting" and "builtin" are refused. Display numbers must
    // be whole and lie between 0 and 4294967295, with no conversion from true or 1.5. Dates need a
    // time, and a fraction of a second is refused too.
    const std::vector<std::string> inputs = {
        R"([])",
        R"({})",
        R"({"id": null})",
        R"({"title": "no id, no kind"})",
        R"({"kind": "gaming"})",
        R"({"kind": "Meeting"})",
        R"({"kind": 1})",
        R"({"kind": "meeting", "policy": {"mode": "allowList"}})",
        R"({"kind": "meeting", "selectedDisplayID": -1})",
        R"({"kind": "coding", "lastUpdated": "2024-05-01"})",
        R"({"id": 7})",
        R"({"id": "x", "category": "builtin"})",
        R"({"id": "x", "builtInKind": "coding"})",
        R"({"id": "x", "title": 5})",
        R"({"id": "x", "symbolName": false})",
        R"({"id": "x", "policy": []})",
        R"({"id": "x", "selectedDisplayID": 4294967296})",
        R"({"id": "x", "selectedDisplayID": true})",
        R"({"id": "x", "selectedDisplayID": 1.5})",
        R"({"id": "x", "outputFrameMode": "wide"})",
        R"({"id": "x", "outputContentMode": "SANITIZED"})",
        R"({"id": "x", "canvasBackground": "black"})",
        R"({"id": "x", "lastUpdated": 0})",
        R"({"id": "x", "lastUpdated": "2024-05-01T09:30:00.5Z"})",
    };
    for (const auto& input : inputs) {
        EXPECT_THROW(readPreset(input), JsonError) << input;
    }
}

}  // namespace
}  // namespace qm
