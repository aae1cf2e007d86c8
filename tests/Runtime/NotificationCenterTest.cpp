/*
 * Tests delivery by name: post calls the observers of one name synchronously, in the order they
 * were added. An observer stays registered as long as its Subscription does, and cancelling takes
 * effect even during a post.
 */
#include "Runtime/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

TEST(NotificationCenterTest, PostRunsTheObserversOfThatNameInOrderAndOnlyThem) {
    NotificationCenter center;
    std::vector<std::string> calls;
    auto a = center.observe(kClosePopoversNotification, [&] { calls.push_back("a"); });
    auto other = center.observe("Other", [&] { calls.push_back("other"); });
    auto b = center.observe(kClosePopoversNotification, [&] { calls.push_back("b"); });

    center.post(kClosePopoversNotification);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    center.post("Nobody");
    EXPECT_EQ(calls.size(), 2u);
}

TEST(NotificationCenterTest, CancelledObserversAreNotRunEvenWithinTheSamePost) {
    NotificationCenter center;
    int laterRuns = 0;
    // Declared before the first observer, whose callback refers to it and cancels it while the
    // post is still going through the list.
    Subscription later;
    auto first = center.observe("N", [&] { later.cancel(); });
    later = center.observe("N", [&] { ++laterRuns; });

    center.post("N");
    EXPECT_EQ(laterRuns, 0);
    EXPECT_EQ(center.observerCount("N"), 1u);

    first.cancel();
    center.post("N");
    EXPECT_EQ(center.observerCount("N"), 0u);
}

TEST(NotificationCenterTest, ASubscriptionMayOutliveTheCenter) {
    Subscription subscription;
    {
        NotificationCenter center;
        // Assigned to the outer variable, so the subscription survives the block and cancel runs
        // after the center is destroyed.
        subscription = center.observe("N", [] {});
    }
    subscription.cancel();
    EXPECT_FALSE(subscription.isActive());
}

}  // namespace
}  // namespace qm
