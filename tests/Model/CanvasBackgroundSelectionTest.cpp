/*
 * Covers the label, equality, hashing and JSON form of the canvas background choice, a mode plus
 * an optional image path and image name. The image fields take part in equality and storage
 * whatever the mode is, while the label uses the name only for a custom image. Reading forgives an
 * unknown mode text but not a wrong type.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Model/CanvasBackgroundSelection.h"
#include "Model/JsonRead.h"

namespace qm {
namespace {

using nlohmann::json;
using Mode = CanvasBackgroundMode;

// For a custom image the label depends on the name alone: with a path but an empty name it still
// says "Not Selected". The fourth case carries image fields in black mode, and they must not show.
TEST(CanvasBackgroundSelectionTest, DisplayLabel) {
    const std::vector<std::pair<CanvasBackgroundSelection, std::string>> cases = {
        {{}, "Black"},
        {{Mode::white, std::nullopt, std::nullopt}, "White"},
        {{Mode::gray, std::nullopt, std::nullopt}, "Gray"},
        {{Mode::black, "CanvasBackgrounds/x.png", "photo.png"}, "Black"},
        {{Mode::customImage, "CanvasBackgrounds/x.png", "photo.png"}, "Image \u2022 photo.png"},
        {{Mode::customImage, "CanvasBackgrounds/x.png", ""}, "Image \u2022 Not Selected"},
        {{Mode::customImage, std::nullopt, std::nullopt}, "Image \u2022 Not Selected"},
    };
    for (const auto& [selection, text] : cases) EXPECT_EQ(selection.displayLabel(), text);
}

TEST(CanvasBackgroundSelectionTest, EqualityCoversTheImageFieldsForEveryMode) {
    // All the values down to the last comparison are in black mode, so the differences come from
    // the image fields. An empty name is not the same as no name.
    const CanvasBackgroundSelection plain;
    const CanvasBackgroundSelection withImage{Mode::black, "CanvasBackgrounds/x.png", "photo.png"};
    EXPECT_NE(plain, withImage);
    EXPECT_NE(withImage, (CanvasBackgroundSelection{Mode::black, "CanvasBackgrounds/x.png", std::nullopt}));
    EXPECT_NE(plain, (CanvasBackgroundSelection{Mode::black, std::nullopt, ""}));
    EXPECT_NE(plain, (CanvasBackgroundSelection{Mode::white, std::nullopt, std::nullopt}));

    // The names differ in bytes but are canonically equivalent Unicode, so they must compare and
    // hash as one.
    const CanvasBackgroundSelection composed{Mode::customImage, "CanvasBackgrounds/a.png", "Caf\u00E9.png"};
    const CanvasBackgroundSelection decomposed{Mode::customImage, "CanvasBackgrounds/a.png",
                                               "Cafe\u0301.png"};
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<CanvasBackgroundSelection>{}(composed),
              std::hash<CanvasBackgroundSelection>{}(decomposed));
}

TEST(CanvasBackgroundSelectionTest, JsonShape) {
    EXPECT_EQ(json(CanvasBackgroundSelection{}), json::parse(R"({"mode": "black"})"));
    const CanvasBackgroundSelection custom{Mode::customImage, "CanvasBackgrounds/1f.png", "photo.png"};
    EXPECT_EQ(json(custom),
              json::parse(R"({"mode": "customImage", "imageRelativePath": "CanvasBackgrounds/1f.png",
                                           "imageDisplayName": "photo.png"})"));
    EXPECT_EQ(json(custom).get<CanvasBackgroundSelection>(), custom);

    // The unknown mode "desktop" falls back to black without discarding the image name beside it.
    // The null path reads as absent and the extra key is ignored.
    const auto lenient =
        json::parse(R"({"mode": "desktop", "imageRelativePath": null, "imageDisplayName": "a.png", "x": 1})")
            .get<CanvasBackgroundSelection>();
    EXPECT_EQ(lenient, (CanvasBackgroundSelection{Mode::black, std::nullopt, "a.png"}));
}

TEST(CanvasBackgroundSelectionTest, MalformedJsonFails) {
    // The fallback to black applies to unknown strings only; a missing, null or numeric mode still
    // throws. The entries with the valid mode "gray" isolate the image fields as the cause.
    const std::vector<std::string> inputs = {
        R"({})",
        R"({"mode": null})",
        R"({"mode": 2})",
        R"({"mode": "gray", "imageRelativePath": 5})",
        R"({"mode": "gray", "imageDisplayName": ["a"]})",
        R"("black")",
    };
    for (const auto& input : inputs) {
        EXPECT_THROW(json::parse(input).get<CanvasBackgroundSelection>(), JsonError) << input;
    }
}

}  // namespace
}  // namespace qm
