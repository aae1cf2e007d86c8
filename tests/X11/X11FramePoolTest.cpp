#include <gtest/gtest.h>

#include <thread>

#include "Platform/X11/X11FramePool.h"

namespace qm::x11 {
namespace {

X11Composition showing(std::uint64_t generation) {
    X11Composition c;
    c.generation = generation;
    return c;
}

// A frame handed out is never drawn into again while anyone holds it; once let go, its buffer
// comes back with what it shows, so only the difference needs drawing.
TEST(X11FramePoolTest, ABufferComesBackOnlyOnceNobodyHoldsItsFrame) {
    X11FramePool pool(3);
    auto first = pool.take(4, 2);
    EXPECT_FALSE(first.shows);
    first.image->setPixel(0, 0, 0xff112233u);
    SharedImage held = pool.publish(std::move(first), showing(1));

    auto second = pool.take(4, 2);
    EXPECT_NE(second.image.get(), held.get());
    second.image->setPixel(0, 0, 0xffffffffu);
    EXPECT_EQ(held->pixel(0, 0), 0xff112233u);
    SharedImage other = pool.publish(std::move(second), showing(2));

    // Let go on another thread, as a sample queue does.
    const Image* released = held.get();
    std::thread([frame = std::move(held)]() mutable { frame.reset(); }).join();
    auto again = pool.take(4, 2);
    EXPECT_EQ(again.image.get(), released);
    ASSERT_TRUE(again.shows);
    EXPECT_EQ(again.shows->generation, 1u);
    EXPECT_EQ(again.image->pixel(0, 0), 0xff112233u);
}

TEST(X11FramePoolTest, KeepsNoMoreThanItsCapacityAndNothingOfAnotherSize) {
    X11FramePool pool(2);
    std::vector<SharedImage> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(pool.publish(pool.take(4, 2), showing(std::uint64_t(i))));
    std::set<const Image*> out;
    for (const auto& f : frames) out.insert(f.get());
    EXPECT_EQ(out.size(), 4u);
    frames.clear();

    auto a = pool.take(4, 2), b = pool.take(4, 2), c = pool.take(4, 2);
    EXPECT_TRUE(a.shows);
    EXPECT_TRUE(b.shows);
    EXPECT_FALSE(c.shows) << "a third buffer was kept";
    pool.publish(std::move(a), showing(7)).reset();

    auto resized = pool.take(8, 2);
    EXPECT_FALSE(resized.shows);
    EXPECT_EQ(resized.image->width, 8);
    EXPECT_EQ(resized.image->pixels.size(), 8u * 2 * 4);
}

}  // namespace
}  // namespace qm::x11
