/*
 * Checks the choice of a screen for a rectangle, by overlap with the screens' visible frames, and
 * the lookups between screens and display numbers.
 */
#include <gtest/gtest.h>

#include "Platform/Fake/FakeScreens.h"
#include "Windows/ScreenHelpers.h"

namespace qm {
namespace {

TEST(ScreenHelpers, TheLargestVisibleOverlapWinsAndTheEarlierScreenOnATie) {
    FakeScreens screens;
    screens.setScreens({ScreenInfo{1, "A", {0, 0, 100, 100}, {0, 10, 100, 90}},
                        ScreenInfo{2, "B", {100, 0, 100, 100}, {100, 0, 100, 100}},
                        ScreenInfo{std::nullopt, "C", {200, 0, 100, 100}, {200, 0, 100, 100}}});
    struct Case {
        const char* name;
        ScreenRect rect;
        std::optional<std::uint32_t> expected;
    };
    // Areas decide. "Mostly on B" covers 10 x 30 = 300 on A and 40 x 30 = 1200 on B, while the tie
    // covers 1500 on both. A's visible frame starts at y 10, just where the bar rectangle ends, so
    // that overlap is empty.
    const Case cases[] = {
        {"inside A's visible frame", {10, 20, 30, 30}, 1},
        {"mostly on B", {90, 20, 50, 30}, 2},
        {"equal areas: the first listed", {50, 20, 100, 30}, 1},
        {"only A's bar: no visible overlap", {10, 0, 30, 10}, std::nullopt},
        {"touching edges only", {300, 0, 10, 10}, std::nullopt},
        {"nowhere", {-500, -500, 10, 10}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto screen = screenWithLargestVisibleOverlap(screens, c.rect);
        EXPECT_EQ(displayID(screen), c.expected) << c.name;
        // displayID() gives none both for no screen and for a screen without a number, so presence
        // is checked separately.
        EXPECT_EQ(screen.has_value(), c.expected.has_value()) << c.name;
    }
    // A screen without a display number yields none, as does no screen.
    EXPECT_EQ(displayID(screenWithLargestVisibleOverlap(screens, {210, 10, 20, 20})), std::nullopt);
    EXPECT_TRUE(screenWithLargestVisibleOverlap(screens, {210, 10, 20, 20}).has_value());
    EXPECT_EQ(displayID(std::nullopt), std::nullopt);
    EXPECT_EQ(screenForDisplayID(screens, 2)->localizedName, "B");
    EXPECT_FALSE(screenForDisplayID(screens, 9).has_value()) << "a display that is no longer connected";
}

}  // namespace
}  // namespace qm
