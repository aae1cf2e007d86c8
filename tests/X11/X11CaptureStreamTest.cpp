/*
 * Drives a capture stream over windows of known solid colours and reads single pixels of its
 * frames to see which windows got in. X11CaptureStreamTest lays out windows of three processes,
 * lets them settle, then takes the catalog of shareable content and measures where each window
 * really lies. Its tests build filters from that catalog, start the stream, and wait for a frame
 * that meets a condition before they change anything. Others check that a lost server or a removed
 * monitor ends the stream with an error.
 */
#include <unistd.h>

#include "X11StreamFixture.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kMagenta = 0xff00ff,
                        kYellow = 0xffff00, kCyan = 0x00ffff;

Point inside(const Rect& r, double dx, double dy) { return Point{r.x + dx, r.y + dy}; }
std::uint32_t at(const Image& image, Point p) { return image.pixel(int(p.x), int(p.y)); }

// What only the X11 service does beyond the contract every service keeps (CaptureServiceContract):
// processes that quit, numbers handed out again, scaling, lost displays and monitors.
// Alpha owns red R with green G overlapping it from the lower right; Beta owns blue B; this
// process owns magenta M, standing in for the program's own window.
class X11CaptureStreamTest : public X11StreamFixture {
protected:
    void SetUp() override {
        X11StreamFixture::SetUp();
        // A failed ASSERT in the base only leaves the base's own SetUp, so without this check the
        // code below would run on a missing desktop.
        if (HasFatalFailure()) return;
        alpha = WindowClient::start(desktop->display());
        beta = WindowClient::start(desktop->display());
        r = alpha->create({100, 100, 300, 200}, kRed, "Alpha", "Red");
        g = alpha->create({250, 150, 300, 200}, kGreen, "Alpha", "Green");
        b = beta->create({700, 100, 200, 200}, kBlue, "Beta", "Blue");
        m = local->create({1000, 100, 200, 200}, kMagenta, "Quillomere", "Quillomere Output");
        // Each window is raised after the one before it, so G ends up above R.
        for (auto [maker, w] : std::vector<std::pair<WindowMaker*, xcb_window_t>>{
                 {alpha.get(), r}, {alpha.get(), g}, {beta.get(), b}, {local.get(), m}}) {
            maker->map(w);
            maker->raise(w);
        }
        // A window manager may still be moving and framing the windows. The catalog and the
        // rectangles are taken after this wait, so the test points follow the real positions.
        runFor(300ms);
        snapshot = content();
        ASSERT_TRUE(snapshot && !snapshot->displays.empty());
        display = snapshot->displays.front();
        rRect = local->rootRect(r);
        gRect = local->rootRect(g);
        bRect = local->rootRect(b);
        mRect = local->rootRect(m);
    }

    // Points that only one window covers, and where R and G overlap.
    Point rOnly() const { return inside(rRect, 20, 20); }
    // At the requested places this is (270, 170), inside R, which spans 100 to 400 across and 100
    // to 300 down.
    Point overlap() const { return inside(gRect, 20, 20); }
    // At the requested places this is (500, 300), to the right of R's edge at 400.
    Point gOnly() const { return inside(gRect, 250, 150); }
    Point bPoint() const { return inside(bRect, 100, 100); }
    Point mPoint() const { return inside(mRect, 100, 100); }

    std::unique_ptr<WindowClient> alpha, beta;
    xcb_window_t r = 0, g = 0, b = 0, m = 0;
    Rect rRect, gRect, bRect, mRect;
    std::shared_ptr<const ShareableContent> snapshot;
    CaptureDisplayRef display;
};

TEST_P(X11CaptureStreamTest, ChangesWhileStreamingNeverLetAnExcludedPixelIn) {
    // D's window is shown singly; E will get its number once D is gone.
    auto delta = WindowClient::start(desktop->display());
    const auto d = delta->create({100, 600, 200, 200}, kRed, "Delta", "Delta");
    delta->map(d);
    delta->raise(d);
    runFor(200ms);
    auto c = content();
    const auto B = applicationOf(*c, beta->pid());
    // The filter shows Beta's windows and, as a single exception, D's window; Alpha and this
    // process are left out.
    ASSERT_TRUE(start(ContentFilter::includingApplications(display, {B}, {window(*c, d)}), fullDisplay()));
    // Red is missing here because D, which may be seen, shares that colour with R.
    const std::set<std::uint32_t> forbidden = {opaque(kGreen), opaque(kMagenta), opaque(kYellow), opaque(kCyan)};
    const auto blueShows = [&](const Image& f) { return at(f, bPoint()) == opaque(kBlue); };
    ASSERT_TRUE(frameWhere(blueShows, 5s));

    // Makes one change, waits for a frame with the expected picture, then runs on for 100 ms so
    // that a late frame is also recorded before the forbidden colours are looked for.
    const auto step = [&](const std::string& name, const std::function<void()>& change,
                          const std::function<bool(const Image&)>& expected) {
        change();
        // Repainting B makes a fresh frame even when the change itself leaves the picture alone.
        beta->paint(b, kBlue);
        EXPECT_TRUE(frameWhere(expected, 5s)) << name;
        runFor(100ms);
        expectNoFrameShows(forbidden, name);
    };
    // B's test point is (800, 200) as requested. G now spans 650 to 950 by 120 to 320 and covers
    // it on the screen, yet the frame must still show blue.
    step("move G over B", [&] { alpha->move(g, int(bRect.x) - 50, int(bRect.y) + 20); }, blueShows);
    step("raise G", [&] { alpha->raise(g); }, blueShows);
    // With B gone nothing the filter shows lies there, so the pixel is fully transparent, even
    // with G on the screen at that place.
    step("unmap B", [&] { beta->unmap(b); }, [&](const Image& f) { return at(f, bPoint()) == 0; });
    step("map B", [&] { beta->map(b); beta->raise(b); alpha->raise(g); }, blueShows);
    step("resize G", [&] { alpha->resize(g, 900, 700); }, blueShows);
    xcb_window_t y = 0;
    step("new window of Alpha", [&] {
        y = alpha->create({bRect.x, bRect.y, 200, 200}, kYellow, "Alpha", "Yellow");
        alpha->map(y);
        alpha->raise(y);
    }, blueShows);
    step("own window on top", [&] {
        local->move(m, int(bRect.x) + 50, int(bRect.y) + 50);
        local->raise(m);
    }, blueShows);
    step("destroy G", [&] { alpha->destroy(g); }, blueShows);

    // Measured while the window still exists; after the quit there is nothing left to ask about.
    const Rect dRect = local->rootRect(d);
    step("D's window goes with D", [&] { delta->quit(); },
         [&](const Image& f) { return at(f, inside(dRect, 100, 100)) == 0; });
    // Echo gets D's number only by taking the connection slot Delta gave up and making its window
    // first. Another connection opened in between could break the assertion below.
    auto echo = WindowClient::start(desktop->display());
    const auto e = echo->create({100, 600, 200, 200}, kCyan, "Echo", "Echo");
    ASSERT_EQ(e, d) << "the server did not hand the number out again";
    step("a stranger reuses D's number", [&] {
        echo->map(e);
        echo->raise(e);
    }, blueShows);
    EXPECT_FALSE(recorder->stopError());
}

TEST_P(X11CaptureStreamTest, ConfigurationUpdatesScaleTheSourceInPlace) {
    ASSERT_TRUE(start(ContentFilter::excludingWindows(display, {}), fullDisplay()));
    ASSERT_TRUE(frameWhere([](const Image& f) { return f.width == 1920; }, 5s));
    // B with 50 points of nothing on its left, into half the size on an opaque background.
    StreamConfiguration half = fullDisplay();
    // The source is 300x200 and the output 150x100, a factor of one half. B begins 50 points in
    // and is 200 wide, so it fills output columns 25 to 125: 10 and 145 fall beside it, 75 in its
    // middle.
    half.sourceRect = Rect{bRect.x - 50, bRect.y, 300, 200};
    half.width = 150;
    half.height = 100;
    half.backgroundColor = Color::black();
    half.preservesAspectRatio = true;
    half.scalesToFit = true;
    const Status s = await([&](StatusHandler done) { stream->updateConfiguration(half, done); });
    ASSERT_TRUE(s);
    const auto frame = frameWhere([](const Image& f) { return f.width == 150; }, 5s);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->height, 100);
    EXPECT_EQ(frame->pixel(10, 50), 0xff000000u);       // left of B: the background
    EXPECT_EQ(frame->pixel(75, 50), opaque(kBlue));     // B, scaled
    EXPECT_EQ(frame->pixel(145, 50), 0xff000000u);

    // With nothing changing only idle frames follow, about once a second.
    runFor(300ms);
    // Drops the frames of the change itself, so that what is recorded from here on comes from a
    // still picture.
    recorder->clear();
    runFor(2500ms);
    const auto frames = recorder->frames();
    ASSERT_FALSE(frames.empty());
    for (const auto& f : frames) EXPECT_EQ(f.screenCaptureFrameStatusRawValue(), std::int64_t(FrameStatus::idle));
    // At about one a second, 2.5 seconds bring two or three frames; four leaves room for timing.
    EXPECT_LE(frames.size(), 4u);
}

TEST_P(X11CaptureStreamTest, ALostDisplayEndsTheStreamWithAnError) {
    ASSERT_TRUE(start(ContentFilter::excludingWindows(display, {}), fullDisplay()));
    // Makes sure the stream is delivering before the server is killed, so the error comes from a
    // running stream.
    ASSERT_TRUE(frameWhere([](const Image&) { return true; }, 5s));
    desktop->server->kill();
    EXPECT_TRUE(loop.waitUntil([&] { return recorder->stopError().has_value(); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, X11CaptureStreamTest,
                         ::testing::Values(WindowManager::none, WindowManager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

// Two monitors; the stream on the right one ends when that monitor is removed.
class X11MonitorRemovalTest : public X11StreamFixture {};

TEST_P(X11MonitorRemovalTest, ARemovedMonitorEndsTheStreamWithAnError) {
    splitIntoTwoMonitors(desktop->display());
    // Taken after the split, so that the catalog lists both halves.
    auto c = content();
    ASSERT_EQ(c->displays.size(), 2u);
    auto right = c->displays[1];
    StreamConfiguration configuration = fullDisplay();
    configuration.width = 960;
    configuration.height = 600;
    ASSERT_TRUE(start(ContentFilter::excludingWindows(right, {}), configuration));
    ASSERT_TRUE(frameWhere([](const Image& f) { return f.width == 960; }, 5s));
    EXPECT_FALSE(recorder->stopError());
    deleteMonitor(desktop->display(), "RIGHT");
    ASSERT_TRUE(loop.waitUntil([&] { return recorder->stopError().has_value(); }, 5s));
    EXPECT_FALSE(recorder->stopError()->message.empty());
    // Once the error has been reported no further frame may arrive.
    const auto count = recorder->count();
    runFor(200ms);
    EXPECT_EQ(recorder->count(), count);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, X11MonitorRemovalTest, ::testing::Values(WindowManager::none),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
