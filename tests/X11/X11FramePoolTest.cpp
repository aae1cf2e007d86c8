#include <gtest/gtest.h>

#include <deque>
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

// A stall of the frames' receiver once needed many buffers; steady capture afterwards needs only
// the few it holds at once. Buffers that stay spare through a whole run of takes are let go, and
// those in use every run are kept, so steady capture allocates nothing.
TEST(X11FramePoolTest, LetsGoOfBuffersThatStaySpareAndKeepsThoseInUse) {
    struct Case {
        const char* name;
        int burst;    // frames held at once, then let go, before steady capture
        int held;     // frames steady capture holds at once
        int freshWhileSteady;  // buffers steady capture had to make
        int spareAfter;        // buffers the pool holds once every frame is let go
    };
    const Case cases[] = {
        {"after a stall, one frame held", 6, 1, 0, 2},
        {"after a stall, three frames held", 6, 3, 0, 4},
        {"no stall, two frames held", 0, 2, 3, 3},
        {"a stall as large as the need", 4, 3, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11FramePool pool(9);
        {
            std::vector<SharedImage> burst;
            for (int i = 0; i < c.burst; ++i) burst.push_back(pool.publish(pool.take(4, 2), showing(1)));
        }
        std::deque<SharedImage> held;
        int fresh = 0;
        for (std::size_t i = 0; i < 3 * X11FramePool::kTakesPerTrim; ++i) {
            auto buffer = pool.take(4, 2);
            if (!buffer.shows) ++fresh;
            held.push_back(pool.publish(std::move(buffer), showing(2)));
            if (held.size() > std::size_t(c.held)) held.pop_front();
        }
        EXPECT_EQ(fresh, c.freshWhileSteady);
        held.clear();

        std::vector<X11FramePool::Buffer> spare;
        for (auto b = pool.take(4, 2); b.shows; b = pool.take(4, 2)) spare.push_back(std::move(b));
        EXPECT_EQ(int(spare.size()), c.spareAfter);
    }
}

}  // namespace
}  // namespace qm::x11
