/*
 * Checks the wording of the age of a date against a fixed present moment, for past and future
 * dates, at the edges between units.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ControlDeck/RelativeDateFormatter.h"

namespace qm {
namespace {

TEST(RelativeDateFormatterTest, TheLargestWholeUnitInWords) {
    using std::chrono::seconds;
    constexpr long long kMinute = 60, kHour = 3600, kDay = 86400;
    struct Case {
        long long secondsAgo;
        std::string text;
    };
    // Units are cut down, not rounded: 119 seconds is still 1 minute. A month counts as 30 days
    // and a year as 365, so 29 days gives 4 weeks and 364 days gives 364 / 30 = 12 months.
    const std::vector<Case> cases{
        {0, "0 seconds ago"},
        {1, "1 second ago"},
        {59, "59 seconds ago"},
        {kMinute, "1 minute ago"},
        {2 * kMinute - 1, "1 minute ago"},
        {5 * kMinute + 30, "5 minutes ago"},
        {kHour - 1, "59 minutes ago"},
        {kHour, "1 hour ago"},
        {23 * kHour + 59 * kMinute, "23 hours ago"},
        {kDay, "1 day ago"},
        {6 * kDay + 23 * kHour, "6 days ago"},
        {7 * kDay, "1 week ago"},
        {29 * kDay, "4 weeks ago"},
        {30 * kDay, "1 month ago"},
        {364 * kDay, "12 months ago"},
        {365 * kDay, "1 year ago"},
        {3 * 365 * kDay + 100 * kDay, "3 years ago"},
        // A date after now (a clock set back) reads forward.
        {-1, "in 1 second"},
        {-(2 * kHour + 5), "in 2 hours"},
        {-kDay, "in 1 day"},
    };
    // A fixed moment keeps the results independent of the machine's clock.
    const auto now = std::chrono::system_clock::time_point{} + seconds(1'714'555'800);
    for (const auto& c : cases) {
        // A negative secondsAgo puts the date after now.
        EXPECT_EQ(RelativeDateFormatter::text(now - seconds(c.secondsAgo), now), c.text) << c.secondsAgo;
    }
    // Fractions of a second never round up to the next unit.
    EXPECT_EQ(RelativeDateFormatter::text(now - std::chrono::milliseconds(59'999), now), "59 seconds ago");
}

}  // namespace
}  // namespace qm
