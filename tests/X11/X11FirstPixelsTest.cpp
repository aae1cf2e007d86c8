// A window's new pixmap starts as a copy of the screen in its place, so a window without a
// background holds the pixels of whatever lay over or under it there until its client paints. Such
// a window of a shown process stays out of the frames until it has painted itself, and a window
// that paints when asked still shows soon after the capture starts or it appears.
#include <chrono>
#include <iostream>

#include "Support/X11/SampleClient.h"
#include "X11StreamFixture.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kShown = 0x3366cc, kPlain = 0x33cc66, kHidden = 0xd01070;

Point inside(const Rect& r, double dx, double dy) { return Point{r.x + dx, r.y + dy}; }
std::uint32_t at(const Image& image, Point p) { return image.pixel(int(p.x), int(p.y)); }

class X11FirstPixelsTest : public X11StreamFixture {
protected:
    std::unique_ptr<SampleClient> lateClient(const std::string& title, std::uint32_t color, const std::string& geometry,
                                             int paintAfterMs) {
        SampleClient::Options options{title, color, geometry, 1, false, std::nullopt};
        options.paintAfterMs = paintAfterMs;
        auto c = SampleClient::start(desktop->display(), options);
        EXPECT_TRUE(c) << "cannot start " << sampleAppPath();
        return c;
    }

    ContentFilter excluding(pid_t pid) {
        auto c = content();
        EXPECT_TRUE(c && !c->displays.empty());
        if (!c || c->displays.empty()) return ContentFilter::excludingApplications(nullptr, {}, {});
        return ContentFilter::excludingApplications(c->displays[0], {applicationOf(*c, pid)}, {});
    }

    // Pixels of the colour in the distinct pictures recorded so far, and how many pictures.
    std::pair<std::size_t, std::size_t> countPixels(std::uint32_t argb) const {
        std::size_t pixels = 0, pictures = 0;
        const Image* previous = nullptr;
        for (const auto& frame : recorder->frames()) {
            const Image* image = frame.image().get();
            if (!image || image == previous) continue;
            previous = image;
            ++pictures;
            for (int y = 0; y < image->height; ++y)
                for (int x = 0; x < image->width; ++x) pixels += image->pixel(x, y) == argb;
        }
        return {pixels, pictures};
    }

    void stopStream() {
        if (!stream) return;
        EXPECT_TRUE(await([&](StatusHandler done) { stream->stopCapture(done); }));
        stream.reset();
        recorder->clear();
        checkedFrames_ = seenFrames_ = 0;
    }
};

TEST_P(X11FirstPixelsTest, AShownWindowNeverShowsWhatItsNewPixmapCopiedFromAnotherWindow) {
    enum class Step { start, map, remap, resize };
    struct Case {
        const char* name;
        Step step;
        const char* shownAt;   // the shown process's first window
        const char* hiddenAt;
    };
    const Case cases[] = {
        {"the capture starts with a hidden window over a shown one", Step::start, "400x300+100+100", "300x200+300+250"},
        {"a shown window is mapped over a hidden one", Step::map, "200x150+100+700", "400x300+800+200"},
        {"a shown window is mapped again over a hidden one", Step::remap, "200x150+100+700", "400x300+800+200"},
        {"a shown window grows over a hidden one", Step::resize, "200x150+100+700", "400x300+800+200"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Paints long after it is exposed, so what the server put in its pixmap stays that long.
        auto shown = lateClient("Late", kShown, k.shownAt, 1500);
        ASSERT_TRUE(shown);
        runFor(1700ms);  // it has painted itself on the screen
        auto hidden = client("Hidden", kHidden, k.hiddenAt);
        ASSERT_TRUE(hidden);
        runFor(200ms);
        const ContentFilter filter = excluding(hidden->pid());
        xcb_window_t late = shown->windows().at(0);
        ASSERT_TRUE(start(filter, fullDisplay()));
        if (k.step == Step::map) {
            ASSERT_TRUE(frameWhere([&](const Image&) { return true; }, 5s));
            late = shown->make("new 400x300+900+250");
        } else if (k.step == Step::remap || k.step == Step::resize) {
            late = shown->make(k.step == Step::remap ? "new 400x300+100+100" : "new 50x50+700+100");
            ASSERT_NE(late, 0u);
            const Point p = inside(local->rootRect(late), 25, 25);
            ASSERT_TRUE(frameWhere([&](const Image& f) { return at(f, p) == opaque(kShown); }, 5s));
            recorder->clear();
            const std::string w = std::to_string(late);
            if (k.step == Step::remap) {
                // Moved while unmapped, so its next pixmap copies the hidden window.
                ASSERT_EQ(shown->execute("unmap " + w), "ok");
                runFor(100ms);
                ASSERT_EQ(shown->execute("move " + w + " 900 250"), "ok");
                ASSERT_EQ(shown->execute("map " + w), "ok");
                ASSERT_TRUE(loop.waitUntil([&] { return local->rootRect(late).x >= 900; }, 5s));
            }
            if (k.step == Step::resize) {
                ASSERT_EQ(shown->execute("resize " + w + " 400 300"), "ok");
            }
            // A window manager grants it in its own time.
            ASSERT_TRUE(loop.waitUntil([&] { return local->rootRect(late).width == 400; }, 5s));
        }
        ASSERT_NE(late, 0u);
        const Rect overlap = local->rootRect(late).intersection(local->rootRect(hidden->windows().at(0)));
        ASSERT_FALSE(overlap.isEmpty());
        runFor(1000ms);
        const auto [leaked, pictures] = countPixels(opaque(kHidden));
        EXPECT_GT(pictures, 0u);
        EXPECT_EQ(leaked, 0u) << "pixels of the hidden window in " << pictures << " pictures";
        // Once it has painted itself, it shows.
        const Point p = inside(overlap, overlap.width / 2, overlap.height / 2);
        EXPECT_TRUE(frameWhere([&](const Image& f) { return at(f, p) == opaque(kShown); }, 5s));
        expectNoFrameShows({opaque(kHidden)}, k.name);
        stopStream();
    }
}

TEST_P(X11FirstPixelsTest, AWindowThatPaintsWhenAskedShowsSoonAfterTheCaptureStartsOrItAppears) {
    // One without a background that paints when exposed, partly under a hidden window, and one
    // with a background that never paints itself.
    auto still = lateClient("Still", kShown, "400x300+100+100", 0);
    auto plain = client("Plain", kPlain, "300x200+700+100");
    ASSERT_TRUE(still && plain);
    auto hidden = client("Hidden", kHidden, "300x200+300+250");
    ASSERT_TRUE(hidden);
    runFor(300ms);
    const Rect stillRect = local->rootRect(still->windows().at(0));
    const Point under = inside(stillRect, 390, 290), plainPoint = inside(local->rootRect(plain->windows().at(0)), 150, 100);
    const ContentFilter filter = excluding(hidden->pid());

    const auto started = Clock::now();
    ASSERT_TRUE(start(filter, fullDisplay()));
    EXPECT_TRUE(frameWhere([&](const Image& f) {
        return at(f, under) == opaque(kShown) && at(f, plainPoint) == opaque(kPlain);
    }, 500ms)) << "not shown within 500 ms of the start";
    const auto shownAfter = Clock::now() - started;

    const auto mapped = Clock::now();
    const xcb_window_t fresh = still->make("new 300x200+700+500");
    ASSERT_NE(fresh, 0u);
    const Point freshPoint = inside(local->rootRect(fresh), 150, 100);
    EXPECT_TRUE(frameWhere([&](const Image& f) { return at(f, freshPoint) == opaque(kShown); }, 500ms))
        << "a new window not shown within 500 ms: " << [&] {
               const auto frames = recorder->frames();
               return frames.empty() || !frames.back().image() ? std::string("none")
                                                                : describePixel(at(*frames.back().image(), freshPoint));
           }();
    const auto newShownAfter = Clock::now() - mapped;
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    std::cout << "[ shown ] after the start: " << duration_cast<milliseconds>(shownAfter).count()
              << " ms, a new window: " << duration_cast<milliseconds>(newShownAfter).count() << " ms\n";
    expectNoFrameShows({opaque(kHidden)}, "static windows");
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, X11FirstPixelsTest,
                         ::testing::Values(WindowManager::none, WindowManager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
