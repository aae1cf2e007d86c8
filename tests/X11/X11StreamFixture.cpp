/*
 * Drives one capture stream on a private desktop and turns its asynchronous calls into plain ones
 * by running the loop until their handlers answer. Frames arrive through the sample queue in the
 * recorder, and the checks read them from there. Two separate positions in the recorder's list
 * note how far the search for a wanted picture and the search for forbidden colours have come.
 * Updating the filter empties the list and sets both back to 0.
 */
#include "X11StreamFixture.h"

#include <cstdio>

namespace qm::test {

using namespace std::chrono_literals;

// Eight hex digits with alpha first, so opaque 0x3366cc reads "ff3366cc".
std::string describePixel(std::uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", argb);
    return text;
}

// A failed assertion only returns from this function, leaving `local` and `service` null. A
// subclass that extends it has to check HasFatalFailure() before using them.
void X11StreamFixture::SetUp() {
    std::string why;
    desktop = X11TestDesktop::start(GetParam(), why);
    ASSERT_TRUE(desktop) << why;
    local = std::make_unique<LocalWindows>(desktop->display());
    service = std::make_unique<X11ScreenCaptureService>(loop, desktop->display());
}

// Also runs after a failed SetUp or in a test that started no stream, hence the check for null. A
// stream whose start failed is still held and is stopped here too.
void X11StreamFixture::TearDown() {
    if (stream) {
        EXPECT_TRUE(await([&](StatusHandler done) { stream->stopCapture(done); }));
    }
    stream.reset();
}

std::shared_ptr<const ShareableContent> X11StreamFixture::content() {
    std::shared_ptr<const ShareableContent> result;
    bool done = false;
    // `done` is kept apart from the result so that an error, which may bring no content, ends the
    // wait at once.
    service->getShareableContent(false, false, [&](std::shared_ptr<const ShareableContent> c, std::optional<Error>) {
        result = std::move(c);
        done = true;
    });
    EXPECT_TRUE(loop.waitUntil([&] { return done; }, 10s));
    return result;
}

CaptureApplicationRef X11StreamFixture::applicationOf(const ShareableContent& c, pid_t pid) const {
    for (const auto& a : c.applications) {
        if (a->processID == pid) return a;
    }
    ADD_FAILURE() << "no application for process " << pid;
    // An empty object instead of null lets the caller go on and dereference it; the failure is
    // already recorded.
    return std::make_shared<CaptureApplication>();
}

CaptureWindowRef X11StreamFixture::window(const ShareableContent& c, xcb_window_t id) const {
    for (const auto& w : c.windows) {
        if (w->windowID == id) return w;
    }
    ADD_FAILURE() << "no window " << id;
    return std::make_shared<CaptureWindow>();
}

// The size equals the 1920x1080 display, so tests can use root window coordinates directly as
// frame pixels.
StreamConfiguration X11StreamFixture::fullDisplay() const {
    StreamConfiguration configuration;
    configuration.width = 1920;
    configuration.height = 1080;
    configuration.minimumFrameInterval = FrameInterval{1, 60};
    configuration.showsCursor = false;
    configuration.backgroundColor = Color::clear();
    configuration.queueDepth = 5;
    return configuration;
}

// Hands `call` a handler that stores the status, then runs the loop until it is there. No answer
// within 10 seconds comes back as an error like any other.
Status X11StreamFixture::await(const std::function<void(StatusHandler)>& call) {
    std::optional<Status> result;
    call([&](Status s) { result = s; });
    if (!loop.waitUntil([&] { return result.has_value(); }, 10s)) return Error{"timed out"};
    return *result;
}

bool X11StreamFixture::start(ContentFilter filter, StreamConfiguration configuration) {
    stream = service->makeStream(std::move(filter), std::move(configuration), recorder);
    // Added before the start so that the first frame already has somewhere to go.
    EXPECT_TRUE(stream->addStreamOutput(recorder, StreamOutputType::screen, sampleQueue));
    const Status started = await([&](StatusHandler done) { stream->startCapture(done); });
    EXPECT_TRUE(started) << started.error().message;
    return bool(started);
}

void X11StreamFixture::update(ContentFilter filter) {
    const Status s = await([&](StatusHandler done) { stream->updateContentFilter(std::move(filter), done); });
    EXPECT_TRUE(s);
    // Nothing made under the old filter is delivered once the update is in.
    recorder->clear();
    // Both are indices into the list just emptied. Left at 12, say, they would make the next
    // checks skip the first 12 new frames.
    checkedFrames_ = seenFrames_ = 0;
}

SharedImage X11StreamFixture::frameWhere(const std::function<bool(const Image&)>& accept,
                                         std::chrono::milliseconds timeout) {
    SharedImage found;
    loop.waitUntil(
        [&] {
            // An idle frame repeats the newest picture: the complete one may have come before the
            // recorder was cleared after an update.
            const auto frames = recorder->frames();
            // Begins where the last search ended, so each frame is looked at once, across calls as
            // well. The loop does not stop at a match: if frames 3 and 5 both fit, 5 is returned.
            for (std::size_t i = seenFrames_; i < frames.size(); ++i) {
                const auto status = frames[i].screenCaptureFrameStatusRawValue();
                const bool isPicture = status == std::int64_t(FrameStatus::complete) ||
                                       status == std::int64_t(FrameStatus::idle);
                if (isPicture && frames[i].image() && accept(*frames[i].image())) found = frames[i].image();
            }
            seenFrames_ = frames.size();
            return found != nullptr;
        },
        timeout);
    return found;
}

void X11StreamFixture::runFor(std::chrono::milliseconds duration) {
    // The condition never holds, so the loop keeps running its work for the whole duration.
    loop.waitUntil([] { return false; }, duration);
}

// Colours are compared exactly and with alpha, so callers pass opaque values. Each call takes up
// where the last one without a finding ended.
void X11StreamFixture::expectNoFrameShows(const std::set<std::uint32_t>& colours, const std::string& step) {
    const auto frames = recorder->frames();
    const Image* previous = nullptr;
    for (std::size_t i = checkedFrames_; i < frames.size(); ++i) {
        const Image* image = frames[i].image().get();
        // Idle frames can repeat the same picture, and scanning about two million pixels again
        // would find nothing new.
        if (!image || image == previous) continue;
        previous = image;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                if (colours.count(image->pixel(x, y))) {
                    ADD_FAILURE() << step << ": frame " << i << " shows " << describePixel(image->pixel(x, y))
                                  << " at " << x << "," << y;
                    // One report is enough. The position stays where it was, so a later call meets
                    // this frame again unless the list is cleared.
                    return;
                }
            }
        }
    }
    checkedFrames_ = frames.size();
}

void X11StreamFixture::show(ContentFilter filter) {
    if (stream) {
        update(std::move(filter));
    } else {
        ASSERT_TRUE(start(std::move(filter), fullDisplay()));
    }
}

std::unique_ptr<SampleClient> X11StreamFixture::client(const std::string& title, std::uint32_t color,
                                                       const std::string& geometry, int windows) {
    auto c = SampleClient::start(desktop->display(), {title, color, geometry, windows, false, std::nullopt});
    EXPECT_TRUE(c) << "cannot start " << sampleAppPath();
    return c;
}

void X11StreamFixture::churnFrames(SampleClient& shown, int rounds, std::uint32_t color, std::uint32_t other) {
    for (int i = 0; i < rounds; ++i) {
        // Round 0 paints `other`, so the first repaint already changes a window resting in
        // `color`.
        shown.execute("color @0 " + SampleClient::hex(i % 2 ? color : other));
        runFor(std::chrono::milliseconds(40));
    }
    // Needed after an odd number of rounds: three paint other, color, other.
    shown.execute("color @0 " + SampleClient::hex(color));
}

}  // namespace qm::test
