/*
 * Checks that a stream status compares by its case together with its payload, and that a payload
 * can be read only from the case it belongs to. The first test compares all pairs drawn from one
 * table, and the second reads the accessors of single statuses. Both work on plain values, with no
 * stream running.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Model/StreamStatus.h"

namespace qm {
namespace {

TEST(StreamStatusTest, EqualOnlyForTheSameCaseAndPayload) {
    // Statuses with the same group number are equal; all others differ.
    const std::vector<std::pair<StreamStatus, int>> statuses = {
        {StreamStatus::blank(OutputBlankReason::panicHidden), 0},
        {StreamStatus::blank(OutputBlankReason::panicHidden), 0},
        {StreamStatus::blank(OutputBlankReason::nothingSelected), 1},
        {StreamStatus::failed(""), 2},
        {StreamStatus::failed("The stream stopped."), 3},
        {StreamStatus::failed("The stream stopped."), 3},
        {StreamStatus::idle(), 4},
        {StreamStatus{}, 4},
        {StreamStatus::starting(), 5},
        {StreamStatus::running(), 6},
    };
    // The full cross product takes each pair in both orders and each entry with itself, so a
    // lopsided operator== would show up. Groups 2 and 3 differ by their message alone.
    for (const auto& [left, leftGroup] : statuses) {
        for (const auto& [right, rightGroup] : statuses) {
            EXPECT_EQ(left == right, leftGroup == rightGroup) << leftGroup << " vs " << rightGroup;
        }
    }
}

TEST(StreamStatusTest, PayloadsBelongToTheirCase) {
    const auto blank = StreamStatus::blank(OutputBlankReason::contentUnavailable);
    EXPECT_EQ(blank.kind(), StreamStatus::Case::blank);
    EXPECT_EQ(blank.blankReason(), OutputBlankReason::contentUnavailable);
    // Absence is std::nullopt, so an accessor that returned an empty string here would fail.
    EXPECT_EQ(blank.failureMessage(), std::nullopt);

    const auto failed = StreamStatus::failed("No display");
    EXPECT_TRUE(failed.is(StreamStatus::Case::failed));
    EXPECT_EQ(failed.failureMessage(), "No display");
    EXPECT_EQ(failed.blankReason(), std::nullopt);

    EXPECT_EQ(StreamStatus{}.kind(), StreamStatus::Case::idle);
    EXPECT_EQ(StreamStatus::running().blankReason(), std::nullopt);
    EXPECT_EQ(StreamStatus::running().failureMessage(), std::nullopt);
}

}  // namespace
}  // namespace qm
