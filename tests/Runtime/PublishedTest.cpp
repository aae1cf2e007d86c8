/*
 * Tests a value that tells its subscribers about assignments through the run loop. A new
 * subscriber first gets the current value, then one delivery per assignment, all on later turns,
 * whereas get returns the newest value at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ManualRunLoop.h"
#include "Runtime/Published.h"

namespace qm {
namespace {

TEST(Published, DeliversCurrentValueAndEveryAssignmentOnLaterTurnsInOrder) {
    ManualRunLoop loop;
    Published<int> value(loop, 1);
    std::vector<int> seen;
    auto sub = value.subscribe([&](const int& v) { seen.push_back(v); });
    value = 2;
    value = 2;  // equal values are delivered too
    value = 3;
    EXPECT_TRUE(seen.empty()) << "nothing may be delivered synchronously";
    EXPECT_EQ(value.get(), 3);
    loop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2, 3}));
}

TEST(Published, CancelledSubscriptionGetsNothingAlreadyScheduled) {
    ManualRunLoop loop;
    Published<std::string> value(loop, "a");
    std::vector<std::string> seen;
    auto sub = value.subscribe([&](const std::string& v) { seen.push_back(v); });
    value = "b";
    sub.cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(value.subscriberCount(), 0u);
}

TEST(Published, SubscribersInterleaveByAssignmentAndMayUnsubscribeThemselves) {
    ManualRunLoop loop;
    Published<int> value(loop, 0);
    std::vector<std::string> order;
    Subscription first;
    // The subscription is declared first and assigned here so that the callback can refer to it
    // and cancel itself.
    first = value.subscribe([&](const int& v) {
        order.push_back("a" + std::to_string(v));
        if (v == 1) first.cancel();
    });
    auto second = value.subscribe([&](const int& v) { order.push_back("b" + std::to_string(v)); });
    value = 1;
    value = 2;
    loop.runUntilIdle();
    // Each assignment reaches both subscribers before the next one is delivered. The first cancels
    // itself at 1, so 2 reaches only the second although it was already scheduled for both.
    EXPECT_EQ(order, (std::vector<std::string>{"a0", "b0", "a1", "b1", "b2"}));
}

TEST(Published, SubscriptionMayOutliveThePublisher) {
    ManualRunLoop loop;
    int calls = 0;
    Subscription sub;
    {
        Published<int> value(loop, 5);
        sub = value.subscribe([&](const int&) { ++calls; });
    }
    loop.runUntilIdle();  // the value scheduled before destruction still arrives safely
    sub.cancel();
    // Allows no call or one call: the point is that delivery after destruction does no harm.
    EXPECT_LE(calls, 1);
}

}  // namespace
}  // namespace qm
