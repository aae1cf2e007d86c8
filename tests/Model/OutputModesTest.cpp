/*
 * Checks the enums that are stored as text, through the shared operations for listing cases,
 * writing them and reading them back. Most are strict, so an unknown text is an error; the canvas
 * mode alone is tested as lenient and turns unknown text into black. The expected names are the
 * stored form, so changing one would make existing saved values unreadable or, for the canvas
 * mode, read as black.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Model/CameraPosition.h"
#include "Model/CameraShape.h"
#include "Model/CanvasBackgroundMode.h"
#include "Model/JsonRead.h"
#include "Model/OutputBlankReason.h"
#include "Model/OutputContentMode.h"
#include "Model/OutputFrameMode.h"
#include "Model/VisibilityMode.h"

namespace qm {
namespace {

using nlohmann::json;

// Keeps the order of allCases, so comparing the result checks the order as well as the texts.
template <class E>
std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (E value : allCases<E>()) names.emplace_back(toString(value));
    return names;
}

// Every case's text reads back to the case, exactly and strictly.
template <class E>
void expectStrictTexts(const std::vector<std::string>& expected) {
    // Comparing the complete list first makes an added, removed or reordered case fail here, where
    // the loop below would simply follow the new list.
    EXPECT_EQ(caseNames<E>(), expected);
    for (E value : allCases<E>()) {
        EXPECT_EQ(fromString<E>(toString(value)), value);
        // By default the JSON library writes an enum as its number; this makes sure the text is
        // written instead.
        EXPECT_EQ(json(value), json(std::string(toString(value))));
        EXPECT_EQ(json(value).get<E>(), value);
    }
}

TEST(OutputModesTest, CasesInOrderWithTheirTexts) {
    expectStrictTexts<VisibilityMode>({"allowList", "blockList"});
    expectStrictTexts<OutputContentMode>({"sanitized", "fullDesktop"});
    expectStrictTexts<OutputFrameMode>({"screen", "dynamic"});
    expectStrictTexts<CameraShape>({"circle", "square", "roundedSquare"});
    expectStrictTexts<CameraPosition>(
        {"topLeft", "top", "topRight", "left", "center", "right", "bottomLeft", "bottom", "bottomRight"});
    expectStrictTexts<OutputBlankReason>(
        {"permissionMissing", "noDisplaySelected", "nothingSelected", "panicHidden", "contentUnavailable"});
    // Only the names are compared for this enum, because its reading is not strict;
    // CanvasModeReadsLeniently covers that side.
    EXPECT_EQ(caseNames<CanvasBackgroundMode>(),
              (std::vector<std::string>{"black", "white", "gray", "customImage"}));
}

TEST(OutputModesTest, StrictModesRejectOtherTexts) {
    // The inner quotes belong to the JSON, so the first five entries are strings and the last
    // three are other types. "FullDesktop" differs from a valid text only in its first letter,
    // which shows that matching respects case.
    const std::vector<std::string> badTexts = {
        "\"Center\"", "\"CIRCLE\"", "\"FullDesktop\"", "\"Screen\"", "\"\"", "3", "null", "true"};
    for (const auto& text : badTexts) {
        const json value = json::parse(text);
        EXPECT_THROW(value.get<CameraPosition>(), JsonError) << text;
        EXPECT_THROW(value.get<CameraShape>(), JsonError) << text;
        EXPECT_THROW(value.get<OutputContentMode>(), JsonError) << text;
        EXPECT_THROW(value.get<OutputFrameMode>(), JsonError) << text;
    }
    // The plain text lookup reports an unknown name as nullopt; the exception belongs to the JSON
    // conversion.
    EXPECT_EQ(fromString<CameraPosition>("Center"), std::nullopt);
}

TEST(OutputModesTest, CanvasModeReadsLeniently) {
    // The last three cases are an unknown name, a known name in the wrong case and an empty
    // string. The wrong case must not be corrected: "White" becomes black, not white.
    const std::vector<std::pair<std::string, CanvasBackgroundMode>> cases = {
        {"\"black\"", CanvasBackgroundMode::black},   {"\"white\"", CanvasBackgroundMode::white},
        {"\"gray\"", CanvasBackgroundMode::gray},     {"\"customImage\"", CanvasBackgroundMode::customImage},
        {"\"desktop\"", CanvasBackgroundMode::black}, {"\"White\"", CanvasBackgroundMode::black},
        {"\"\"", CanvasBackgroundMode::black},
    };
    for (const auto& [text, mode] : cases)
        EXPECT_EQ(json::parse(text).get<CanvasBackgroundMode>(), mode) << text;
    // Leniency ends at strings, so a value of another type still throws, even an array that
    // contains a valid name.
    for (const char* text : {"1", "null", "{}", "[\"white\"]", "false"}) {
        EXPECT_THROW(json::parse(text).get<CanvasBackgroundMode>(), JsonError) << text;
    }
    EXPECT_EQ(json(CanvasBackgroundMode::customImage), json("customImage"));
}

TEST(OutputModesTest, CameraPositionLabels) {
    std::vector<std::string> labels;
    // Labels are display wording and separate from the stored texts: "topLeft" is saved, "Top
    // Left" is shown. The expected list follows the order of allCases.
    for (CameraPosition position : allCases<CameraPosition>()) labels.emplace_back(label(position));
    EXPECT_EQ(labels, (std::vector<std::string>{"Top Left", "Top", "Top Right", "Left", "Center", "Right",
                                                "Bottom Left", "Bottom", "Bottom Right"}));
}

}  // namespace
}  // namespace qm
