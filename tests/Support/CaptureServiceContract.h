/*
 * Arranges five windows of three applications on a driver's desktop, each in its own plain colour,
 * streams the display and judges the service by the pixels in the frames. SetUp builds the desktop
 * and takes a snapshot of the shareable content; a test then calls start, swaps filters with
 * update, changes windows through the driver and waits in frameWhere for the expected picture.
 * Frames reach a shared recorder, and two indices into its list mark how far frameWhere and
 * expectNoFrameShows have read. Since both only look at frames already recorded, a test lets the
 * stream run before it checks that a colour stayed away.
 */
#pragma once

// What every screen-capture service must do, pixel for pixel, written once and run against each
// service through its driver: INSTANTIATE_TYPED_TEST_SUITE_P(Name, CaptureServiceContract, Drivers)
// with driver types made by default construction.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>

#include "Support/CaptureServiceContractDriver.h"

namespace qm::test {

// These have no alpha byte, as the driver's painting calls take them. Pixels read from a frame
// carry one, so pass a colour through opaque before comparing: 0x00ff00 becomes 0xff00ff00.
inline constexpr std::uint32_t kContractRed = 0xff0000, kContractGreen = 0x00ff00, kContractBlue = 0x0000ff,
                               kContractMagenta = 0xff00ff, kContractYellow = 0xffff00, kContractCyan = 0x00ffff;

// Alpha owns red R with green G over its lower right; Beta owns blue B and the yellow panel P;
// this program owns magenta M, its output window.
template <class Driver>
class CaptureServiceContract : public ::testing::Test {
protected:
    using Milliseconds = std::chrono::milliseconds;
    // The limit for each single wait, not for a whole test. A wait that succeeds ends early; one
    // that fails uses up the full five seconds.
    static constexpr Milliseconds kWait{5000};

    static constexpr std::uint32_t opaque(std::uint32_t rgb) { return 0xff000000u | rgb; }

    void SetUp() override {
        const std::string why = driver.setUp();
        // A desktop that cannot be prepared ends SetUp here with the driver's reason as the
        // message. GoogleTest then skips the test body but still runs TearDown.
        ASSERT_EQ(why, "");
        alpha = driver.startApplication("Alpha");
        beta = driver.startApplication("Beta");
        self = driver.self();
        // A new window opens on top, so the order of these calls is the stacking order. R spans
        // 100 to 400 across and 100 to 300 down, G starts at 250, 150, so G covers R from 250, 150
        // to 400, 300.
        r = driver.openWindow(alpha, {100, 100, 300, 200}, kContractRed, false);
        g = driver.openWindow(alpha, {250, 150, 300, 200}, kContractGreen, false);
        b = driver.openWindow(beta, {700, 100, 200, 200}, kContractBlue, false);
        m = driver.openWindow(self, {1000, 100, 200, 200}, kContractMagenta, false);
        p = driver.openWindow(beta, {0, 600, 600, 40}, kContractYellow, true);
        // Taken after the last window is open, because window() and application() search only this
        // snapshot. Windows a test opens later are not in it and must be handled by their number.
        snapshot = content();
        ASSERT_TRUE(snapshot && !snapshot->displays.empty());
        display = snapshot->displays.front();
    }

    void TearDown() override {
        // The stream is null when SetUp or start failed early, and isStopped is set by a test that
        // has already stopped it; neither case may stop the stream here.
        if (stream && !isStopped) {
            EXPECT_TRUE(await([&](StatusHandler done) { stream->stopCapture(done); }));
        }
        // Lets go of the stream while the driver and its service still exist.
        stream.reset();
    }

    std::shared_ptr<const ShareableContent> content() {
        std::shared_ptr<const ShareableContent> result;
        bool done = false;
        // The handler's second argument is dropped. If no answer comes in time the result stays
        // null, which SetUp turns into a fatal failure.
        driver.service().getShareableContent(false, false, [&](auto c, auto) {
            result = std::move(c);
            done = true;
        });
        EXPECT_TRUE(driver.runUntil([&] { return done; }, kWait));
        return result;
    }
    CaptureApplicationRef application(CaptureServiceDriver::Application a) {
        // Matched by process and not by name, since two processes can both be called "Alpha".
        const std::int32_t pid = driver.processID(a);
        for (const auto& app : snapshot->applications) {
            if (app->processID == pid) return app;
        }
        ADD_FAILURE() << "no application for process " << pid;
        // An empty object instead of null lets the caller build its filter without a crash, while
        // the failure recorded above still fails the test. The window lookup does the same.
        return std::make_shared<CaptureApplication>();
    }
    CaptureWindowRef window(std::uint32_t id) const {
        for (const auto& w : snapshot->windows) {
            if (w->windowID == id) return w;
        }
        ADD_FAILURE() << "no window " << id;
        return std::make_shared<CaptureWindow>();
    }

    StreamConfiguration fullDisplay() const {
        StreamConfiguration c;
        // One frame pixel for each unit of the display's reported size, which the first test
        // checks against the frame's width.
        c.width = display->width;
        c.height = display->height;
        c.minimumFrameInterval = FrameInterval{1, 60};
        // A cursor drawn over a sampled point would change its pixel.
        c.showsCursor = false;
        // With a clear background, a place where no permitted window lies reads as 0, the value
        // the tests expect there.
        c.backgroundColor = Color::clear();
        c.queueDepth = 5;
        return c;
    }
    Status await(const std::function<void(StatusHandler)>& call) {
        // Turns a call that answers through a handler into a plain return value. The driver must
        // keep running while it waits, as that is what lets the service work; no answer within
        // kWait comes back as an ordinary error.
        std::optional<Status> result;
        call([&](Status s) { result = s; });
        if (!driver.runUntil([&] { return result.has_value(); }, kWait)) return Error{"timed out"};
        return *result;
    }
    void start(ContentFilter filter) {
        // The recorder serves as both the delegate, which hears of a stop with an error, and the
        // output, which receives the frames.
        stream = driver.service().makeStream(std::move(filter), fullDisplay(), recorder);
        // The output is added before the capture starts, so the first frame already has a
        // receiver. A failed ASSERT returns only from this helper, which is why the tests wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(stream->addStreamOutput(recorder, StreamOutputType::screen, driver.sampleQueue()));
        const Status started = await([&](StatusHandler done) { stream->startCapture(done); });
        ASSERT_TRUE(started) << started.error().message;
    }
    // Once the update has completed, no frame made under the old filter may arrive.
    void update(ContentFilter filter) {
        const Status s = await([&](StatusHandler done) { stream->updateContentFilter(std::move(filter), done); });
        EXPECT_TRUE(s);
        // The clearing and the two resets belong together. With 12 frames read before the update
        // and seen_ left at 12, the first 12 frames made under the new filter would be passed
        // over.
        recorder->clear();
        checked_ = seen_ = 0;
    }

    // A point inside the window's own pixels, and the frame's pixel there.
    Point inside(std::uint32_t w, double dx, double dy) {
        // Asked anew at each call, so a point kept from before a move still marks where the window
        // used to be. Tests rely on this to see what was left behind.
        const Rect c = driver.contentRect(w);
        return Point{c.x + dx, c.y + dy};
    }
    std::uint32_t at(const Image& frame, Point point) const {
        // Moves the point to the display's origin, then scales it to the frame's size. On a
        // display that starts at x 100 and a frame twice as wide as the display, x 250 becomes
        // (250 - 100) * 2 = 300.
        const Rect f = display->frame;
        const int x = int((point.x - f.x) * frame.width / f.width), y = int((point.y - f.y) * frame.height / f.height);
        // The value for a point off the frame has alpha 0xde, so it equals neither 0 nor an opaque
        // colour and cannot pass for background or for a window.
        if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return 0xdeadbeef;
        return frame.pixel(x, y);
    }

    // Waits for a picture delivered from now on (a complete frame, or an idle one repeating it)
    // for which `accept` holds.
    SharedImage frameWhere(const std::function<bool(const Image&)>& accept) {
        SharedImage found;
        // The result of the wait is not needed: after a timeout found is still null, and callers
        // test for that.
        driver.runUntil(
            [&] {
                const auto frames = recorder->frames();
                // Starts where the last call ended, so frames that arrived between two calls are
                // looked at too, and each frame is offered to accept once. If several in one batch
                // match, the newest is returned.
                for (std::size_t i = seen_; i < frames.size(); ++i) {
                    const auto& image = frames[i].image();
                    // An idle frame repeats the newest picture: the complete one may have come
                    // before the recorder was cleared after an update.
                    const auto status = frames[i].screenCaptureFrameStatusRawValue();
                    // Both tests are needed: the status must stand for a picture, and the sample
                    // must really carry one before it can be dereferenced.
                    const bool isPicture = status == std::int64_t(FrameStatus::complete) ||
                                           status == std::int64_t(FrameStatus::idle);
                    if (isPicture && image && accept(*image)) found = image;
                }
                seen_ = frames.size();
                return found != nullptr;
            },
            kWait);
        return found;
    }
    // Lets the stream run a while.
    void runFor(Milliseconds duration) {
        // The condition never holds, so the driver runs for the full duration.
        driver.runUntil([] { return false; }, duration);
    }
    // Fails for every frame delivered since the last check that shows one of the colours anywhere.
    void expectNoFrameShows(const std::set<std::uint32_t>& rgbs, const std::string& step) {
        // Windows are painted in one opaque colour, so an exact comparison of whole words finds
        // them.
        std::vector<std::uint32_t> forbidden;
        for (const auto rgb : rgbs) forbidden.push_back(opaque(rgb));
        const auto frames = recorder->frames();
        std::vector<std::uint32_t> row;
        // Has its own index, apart from seen_, so frames that frameWhere has already read are
        // still scanned here.
        for (std::size_t i = checked_; i < frames.size(); ++i) {
            const Image* image = frames[i].image().get();
            if (!image || (i > 0 && frames[i - 1].image().get() == image && i > checked_)) continue;
            row.resize(std::size_t(image->width));
            // Rows start bytesPerRow apart, which may be more than width * 4, so the offset uses
            // that value while the copy takes only the visible pixels. Copying into a vector of
            // words also avoids reading bytes through a pointer of another type.
            for (int y = 0; y < image->height; ++y) {
                // Rows of BGRA bytes read as 0xAARRGGBB words on a little-endian machine.
                std::memcpy(row.data(), image->pixels.data() + std::size_t(y) * std::size_t(image->bytesPerRow),
                            row.size() * 4);
                for (int x = 0; x < image->width; ++x) {
                    for (const auto colour : forbidden) {
                        if (row[std::size_t(x)] != colour) continue;
                        std::ostringstream where;
                        where << step << ": frame " << i << " shows " << std::hex << colour << std::dec << " at " << x
                              << "," << y;
                        ADD_FAILURE() << where.str();
                        // One hit is enough: the rest of the batch counts as checked, so a leak is
                        // reported once and not again under the name of the next step.
                        checked_ = frames.size();
                        return;
                    }
                }
            }
        }
        checked_ = frames.size();
    }

    // Declared first and so destroyed last, after the stream and the recorder.
    Driver driver;
    CaptureServiceDriver::Application alpha = 0, beta = 0, self = 0;
    std::uint32_t r = 0, g = 0, b = 0, m = 0, p = 0;
    std::shared_ptr<const ShareableContent> snapshot;
    CaptureDisplayRef display;
    std::shared_ptr<ContractFrameRecorder> recorder = std::make_shared<ContractFrameRecorder>();
    std::shared_ptr<CaptureStream> stream;
    // Set by a test that stops the stream itself, so that TearDown does not stop it a second time.
    bool isStopped = false;
    // Positions in the recorder's list, for the colour scan and for frameWhere. They are valid
    // only until the recorder is cleared.
    std::size_t checked_ = 0, seen_ = 0;
};

TYPED_TEST_SUITE_P(CaptureServiceContract);

TYPED_TEST_P(CaptureServiceContract, EachFilterKindShowsWhatItPermits) {
    // The fixture is a template, so its members are found only through this-> or TestFixture::.
    const auto A = this->application(this->alpha), B = this->application(this->beta),
               self = this->application(this->self);
    const auto d = this->display;
    const auto red = TestFixture::opaque(kContractRed), green = TestFixture::opaque(kContractGreen),
               blue = TestFixture::opaque(kContractBlue), magenta = TestFixture::opaque(kContractMagenta);
    // The expected pixel at five points: R alone, R under G, G alone, B and M.
    struct Case {
        const char* name;
        ContentFilter filter;
        std::uint32_t rOnly, overlap, gOnly, b, m;  // 0 is the transparent background
    };
    // Leaving a window out must uncover what lies beneath it: without G, the overlap turns red and
    // the part only G covered turns 0. An empty exclusion list shows everything, while an empty
    // inclusion list shows nothing.
    const std::vector<Case> cases = {
        {"everything", ContentFilter::excludingWindows(d, {}), red, green, green, blue, magenta},
        {"without G", ContentFilter::excludingWindows(d, {this->window(this->g)}), red, red, 0, blue, magenta},
        {"without Alpha but G", ContentFilter::excludingApplications(d, {A}, {this->window(this->g)}), 0, green,
         green, blue, magenta},
        {"without Alpha and self", ContentFilter::excludingApplications(d, {A, self}, {}), 0, 0, 0, blue, 0},
        {"only Beta and R", ContentFilter::includingApplications(d, {B}, {this->window(this->r)}), red, red, 0, blue,
         0},
        {"only Alpha", ContentFilter::includingApplications(d, {A}, {}), red, green, green, 0, 0},
        {"nothing listed", ContentFilter::includingApplications(d, {}, {}), 0, 0, 0, 0, 0},
    };
    ASSERT_NO_FATAL_FAILURE(this->start(ContentFilter::excludingWindows(d, {})));
    for (const auto& k : cases) {
        this->update(k.filter);
        // With windows placed as asked, these are 120, 120 in R only, 270, 170 where G lies over
        // R, and 500, 300, which is right of R's edge at 400.
        const Point rOnly = this->inside(this->r, 20, 20), overlap = this->inside(this->g, 20, 20),
                    gOnly = this->inside(this->g, 250, 150), bPoint = this->inside(this->b, 100, 100),
                    mPoint = this->inside(this->m, 100, 100);
        // All five points must match in the same frame; a mix of matches from different frames
        // would not prove that one picture is right.
        const auto frame = this->frameWhere([&](const Image& f) {
            return this->at(f, rOnly) == k.rOnly && this->at(f, overlap) == k.overlap &&
                   this->at(f, gOnly) == k.gOnly && this->at(f, bPoint) == k.b && this->at(f, mPoint) == k.m;
        });
        ASSERT_TRUE(frame) << k.name;
        EXPECT_EQ(frame->width, d->width) << k.name;
        // No window reaches this point, as M ends at 1200, 300. It also needs a display larger
        // than 1250 by 500, since a point off the frame does not read as 0.
        EXPECT_EQ(this->at(*frame, Point{d->frame.x + 1250, d->frame.y + 500}), 0u) << k.name;
        // Repainting lets the stream make more frames; none may show what the filter leaves out.
        this->driver.repaint(this->r, kContractRed);
        this->runFor(Milliseconds(100));
        std::set<std::uint32_t> forbidden;
        // Red may show at either of two points, so it is forbidden only when neither expects it.
        // For green the overlap is enough, because G is on top there whenever it shows. For
        // "without G" this gives green alone.
        if (k.rOnly != red && k.overlap != red) forbidden.insert(kContractRed);
        if (k.overlap != green) forbidden.insert(kContractGreen);
        if (k.b != blue) forbidden.insert(kContractBlue);
        if (k.m != magenta) forbidden.insert(kContractMagenta);
        this->expectNoFrameShows(forbidden, k.name);
    }
}

TYPED_TEST_P(CaptureServiceContract, PanelsShowOnlyWithIncludeMenuBarUnlessAListNamesThem) {
    const auto A = this->application(this->alpha), B = this->application(this->beta);
    const auto d = this->display;
    // Takes the filter by value and returns the changed copy, so the table below can be built in
    // one expression.
    const auto withMenuBar = [](ContentFilter f, bool include) {
        f.setIncludeMenuBar(include);
        return f;
    };
    struct Case {
        const char* name;
        ContentFilter filter;
        bool showsPanel;
        bool showsR;  // tells that the frame is one made under this filter
    };
    // The flag lets the panel in even when only Alpha is included, but not when its owner Beta is
    // excluded. A panel named in a window list shows without the flag.
    const std::vector<Case> cases = {
        {"everything", withMenuBar(ContentFilter::excludingWindows(d, {}), false), false, true},
        {"everything with the menu bar", withMenuBar(ContentFilter::excludingWindows(d, {}), true), true, true},
        {"only Alpha", withMenuBar(ContentFilter::includingApplications(d, {A}, {}), false), false, true},
        {"only Alpha with the menu bar", withMenuBar(ContentFilter::includingApplications(d, {A}, {}), true), true,
         true},
        {"the panel named", withMenuBar(ContentFilter::includingApplications(d, {}, {this->window(this->p)}), false),
         true, false},
        {"without Beta, with the menu bar", withMenuBar(ContentFilter::excludingApplications(d, {B}, {}), true),
         false, true},
    };
    ASSERT_NO_FATAL_FAILURE(this->start(ContentFilter::excludingWindows(d, {})));
    for (const auto& k : cases) {
        this->update(k.filter);
        // The middle of the 600 by 40 panel, and a point that only R covers.
        const Point panel = this->inside(this->p, 300, 20), rOnly = this->inside(this->r, 20, 20);
        const std::uint32_t panelPixel = k.showsPanel ? this->opaque(kContractYellow) : 0;
        const std::uint32_t rPixel = k.showsR ? this->opaque(kContractRed) : 0;
        EXPECT_TRUE(this->frameWhere([&](const Image& f) {
            return this->at(f, panel) == panelPixel && this->at(f, rOnly) == rPixel;
        })) << k.name;
        if (!k.showsPanel) this->expectNoFrameShows({kContractYellow}, k.name);
    }
}

TYPED_TEST_P(CaptureServiceContract, TheStackingOrderDecidesWhatShowsWhereWindowsOverlap) {
    ASSERT_NO_FATAL_FAILURE(this->start(ContentFilter::excludingWindows(this->display, {})));
    auto& driver = this->driver;
    // Where R and G overlap, and where only R lies: a window gone must leave nothing behind there.
    const Point overlap = this->inside(this->g, 20, 20), rOnly = this->inside(this->r, 20, 20);
    // Builds a condition for frameWhere. The two colours are captured by value because they are
    // parameters, gone once this lambda returns; the points outlive it and are captured by
    // reference.
    const auto shows = [&](std::uint32_t atOverlap, std::uint32_t atROnly) {
        return [&, atOverlap, atROnly](const Image& f) {
            return this->at(f, overlap) == atOverlap && this->at(f, rOnly) == atROnly;
        };
    };
    const auto red = TestFixture::opaque(kContractRed), green = TestFixture::opaque(kContractGreen),
               cyan = TestFixture::opaque(kContractCyan);
    EXPECT_TRUE(this->frameWhere(shows(green, red))) << "G above R";
    driver.raise(this->r);
    EXPECT_TRUE(this->frameWhere(shows(red, red))) << "R raised";
    // Hiding R must bring G back at the overlap and leave 0, not old red, where only R was.
    driver.hide(this->r);
    EXPECT_TRUE(this->frameWhere(shows(green, 0))) << "R hidden";
    driver.show(this->r);
    EXPECT_TRUE(this->frameWhere(shows(red, red))) << "R shown again on top";
    driver.close(this->r);
    EXPECT_TRUE(this->frameWhere(shows(green, 0))) << "R closed";
    const Rect gRect = driver.contentRect(this->g);
    // Opened at G's own corner and 100 wide, so it covers the overlap point 20, 20 inside G. R is
    // closed by now, so its point stays 0.
    const auto y = driver.openWindow(this->beta, {gRect.x, gRect.y, 100, 100}, kContractCyan, false);
    EXPECT_TRUE(this->frameWhere(shows(cyan, 0))) << "a new window on top";
    driver.close(y);
    driver.move(this->g, 700, 400);
    // Worked out from the position asked for, 60 in from the corner at 700, 400, which leaves room
    // for a frame a window manager may add.
    const Point moved{this->display->frame.x + 760, this->display->frame.y + 460};
    // The old place must be empty and the new one green in the same frame, so a window drawn twice
    // fails.
    EXPECT_TRUE(this->frameWhere([&](const Image& f) { return shows(0, 0)(f) && this->at(f, moved) == green; }))
        << "G moved away";
    driver.close(this->g);
    EXPECT_TRUE(this->frameWhere([&](const Image& f) { return this->at(f, moved) == 0; })) << "G closed";
}

TYPED_TEST_P(CaptureServiceContract, AnExcludedWindowNeverReachesAFrameWhateverHappens) {
    const auto A = this->application(this->alpha);
    auto& driver = this->driver;
    const std::uint32_t blue = this->opaque(kContractBlue);
    const Rect bRect = driver.contentRect(this->b);
    const Point bPoint = this->inside(this->b, 100, 100);
    const auto blueShows = [&](const Image& f) { return this->at(f, bPoint) == blue; };
    // Makes the change, waits until B shows at its point, then scans what arrived since the last
    // step. The wait also proves that an excluded window leaves no hole over B.
    const auto step = [&](const std::string& name, const std::function<void()>& change,
                          const std::set<std::uint32_t>& forbidden) {
        change();
        // Repainting B makes a fresh frame even when the change leaves the picture alone.
        driver.repaint(this->b, kContractBlue);
        EXPECT_TRUE(this->frameWhere(blueShows)) << name;
        this->runFor(Milliseconds(100));
        this->expectNoFrameShows(forbidden, name);
    };
    struct Sequence {
        const char* name;
        ContentFilter filter;
        std::set<std::uint32_t> forbidden;
    };
    // The first filter leaves out one window, so Alpha's other windows may show and cyan is
    // allowed. The second leaves out the whole application, so cyan is forbidden as well.
    const std::vector<Sequence> sequences = {
        {"G excluded", ContentFilter::excludingWindows(this->display, {this->window(this->g)}), {kContractGreen}},
        {"Alpha excluded", ContentFilter::excludingApplications(this->display, {A}, {}),
         {kContractRed, kContractGreen, kContractCyan}},
    };
    ASSERT_NO_FATAL_FAILURE(this->start(ContentFilter::excludingWindows(this->display, {})));
    for (const auto& s : sequences) {
        // Both sequences use the same step names, so the trace tells which one failed.
        SCOPED_TRACE(s.name);
        this->update(s.filter);
        ASSERT_TRUE(this->frameWhere(blueShows));
        this->expectNoFrameShows(s.forbidden, "first frame");
        const auto bRaised = [&] { driver.raise(this->b); };
        // Puts G at 650, 120 with its size of 300 by 200, so it spans B's sampled point 800, 200.
        // Once G is raised, blue shows there only if the filter keeps G out.
        step("G moved over B", [&] { driver.move(this->g, bRect.x - 50, bRect.y + 20); }, s.forbidden);
        step("G raised", [&] { driver.raise(this->g); }, s.forbidden);
        step("G resized", [&] { driver.resize(this->g, 500, 400); }, s.forbidden);
        step("G repainted", [&] { driver.repaint(this->g, kContractGreen); }, s.forbidden);
        step("G hidden", [&] { driver.hide(this->g); }, s.forbidden);
        step("G shown", [&] { driver.show(this->g); }, s.forbidden);
        step("B raised", bRaised, s.forbidden);
        std::uint32_t y = 0;
        // The window starts at 820, 220, so it overlaps B's corner but misses the sampled point
        // 800, 200. Blue therefore still shows in the first sequence, where this window is
        // permitted.
        step("a new window of Alpha",
             [&] { y = driver.openWindow(this->alpha, {bRect.x + 120, bRect.y + 120, 150, 150}, kContractCyan, false); },
             s.forbidden);
        step("its window closed", [&] { driver.close(y); }, s.forbidden);
        // A process of Alpha that started after the filter was made is no exception.
        std::uint32_t z = 0;
        step("a window of a new process of Alpha", [&] {
            z = driver.openWindow(driver.startApplication("Alpha"), {bRect.x + 120, bRect.y + 120, 150, 150},
                                  kContractCyan, false);
        }, s.forbidden);
        step("that window closed", [&] { driver.close(z); }, s.forbidden);
        // Back where it started for the next sequence.
        driver.move(this->g, 250, 150);
        driver.resize(this->g, 300, 200);
    }
    EXPECT_FALSE(this->recorder->stopError());
}

TYPED_TEST_P(CaptureServiceContract, TheProgramsOwnWindowsAreWithheldWhateverTheFilterSays) {
    const auto A = this->application(this->alpha), self = this->application(this->self);
    const auto d = this->display;
    // Adds M to the withheld windows of whichever filter it is given; this must win over what the
    // filter permits.
    const auto withheld = [&](ContentFilter f) {
        f.setWithheldWindows({this->window(this->m)});
        return f;
    };
    struct Case {
        const char* name;
        ContentFilter filter;
    };
    const std::vector<Case> cases = {
        {"everything", withheld(ContentFilter::excludingWindows(d, {}))},
        {"only the program", withheld(ContentFilter::includingApplications(d, {self}, {}))},
        {"the window excepted", withheld(ContentFilter::excludingApplications(d, {A}, {this->window(this->m)}))},
    };
    auto& driver = this->driver;
    const Point bPoint = this->inside(this->b, 100, 100);
    // Starts with a filter that already withholds M, so the stream runs under such a filter for
    // the whole test.
    ASSERT_NO_FATAL_FAILURE(this->start(cases.front().filter));
    for (const auto& k : cases) {
        this->update(k.filter);
        // Puts M at 750, 150, across B's sampled point 800, 200. Once raised, M would hide the
        // blue if it were drawn.
        driver.move(this->m, driver.contentRect(this->b).x + 50, driver.contentRect(this->b).y + 50);
        driver.raise(this->m);
        driver.repaint(this->m, kContractMagenta);
        // A frame made after the move: B is covered there when M is shown, and Beta is not always let in.
        const bool showsB = k.filter.permits(*this->window(this->b));
        EXPECT_TRUE(this->frameWhere([&](const Image& f) {
            return this->at(f, bPoint) == (showsB ? this->opaque(kContractBlue) : 0u);
        })) << k.name;
        this->runFor(Milliseconds(100));
        this->expectNoFrameShows({kContractMagenta}, k.name);
        // Moves M off B again, so the next case starts from the same layout.
        driver.move(this->m, 1000, 100);
    }
}

TYPED_TEST_P(CaptureServiceContract, AFilterUpdateTakesEffectInPlaceWithoutAChangeOnScreen) {
    ASSERT_NO_FATAL_FAILURE(this->start(ContentFilter::excludingWindows(this->display, {})));
    const Point gOnly = this->inside(this->g, 250, 150);
    ASSERT_TRUE(this->frameWhere([&](const Image& f) { return this->at(f, gOnly) == this->opaque(kContractGreen); }));
    // No window changes from here on, so the new filter alone must bring a new picture. A service
    // that made frames only when the screen changed would time out in the wait below.
    this->update(ContentFilter::excludingWindows(this->display, {this->window(this->g)}));
    EXPECT_TRUE(this->frameWhere([&](const Image& f) { return this->at(f, gOnly) == 0; }));
    this->runFor(Milliseconds(100));
    this->expectNoFrameShows({kContractGreen}, "after the update");
    this->update(ContentFilter::excludingWindows(this->display, {}));
    EXPECT_TRUE(this->frameWhere([&](const Image& f) { return this->at(f, gOnly) == this->opaque(kContractGreen); }));
    // Updating must keep the stream going, not end it with an error.
    EXPECT_FALSE(this->recorder->stopError());
}

TYPED_TEST_P(CaptureServiceContract, StopEndsTheFrames) {
    ASSERT_NO_FATAL_FAILURE(this->start(ContentFilter::excludingWindows(this->display, {})));
    // Proves that frames were flowing, since the check after the stop would mean nothing for a
    // stream that never made one.
    ASSERT_TRUE(this->frameWhere([](const Image&) { return true; }));
    const Status stopped = this->await([&](StatusHandler done) { this->stream->stopCapture(done); });
    EXPECT_TRUE(stopped);
    this->isStopped = true;
    // Counted after the stop has completed, so frames that arrive while it is under way are
    // allowed.
    const auto count = this->recorder->count();
    for (int i = 0; i < 5; ++i) {
        // Starts with yellow on a red window and then alternates, so each repaint really changes
        // the picture and would give a running stream something to send.
        this->driver.repaint(this->r, i % 2 ? kContractRed : kContractYellow);
        this->runFor(Milliseconds(40));
    }
    EXPECT_EQ(this->recorder->count(), count);
    // A stop that was asked for must not reach the delegate as an error.
    EXPECT_FALSE(this->recorder->stopError());
}

// A new TYPED_TEST_P must be added to this list, and the list must come after the tests;
// GoogleTest reports a test that is defined but not named here.
REGISTER_TYPED_TEST_SUITE_P(CaptureServiceContract, EachFilterKindShowsWhatItPermits,
                            PanelsShowOnlyWithIncludeMenuBarUnlessAListNamesThem,
                            TheStackingOrderDecidesWhatShowsWhereWindowsOverlap,
                            AnExcludedWindowNeverReachesAFrameWhateverHappens,
                            TheProgramsOwnWindowsAreWithheldWhateverTheFilterSays,
                            AFilterUpdateTakesEffectInPlaceWithoutAChangeOnScreen, StopEndsTheFrames);

}  // namespace qm::test
