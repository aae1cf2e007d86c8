// Screens of 16 and 30 bits a pixel are read into the stream's 32-bit frames; a window whose
// pixels cannot be read stays out, and a screen whose pixels cannot be read fails the stream.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Platform/X11/X11PixelFormat.h"
#include "Platform/X11/X11ScreenCaptureService.h"
#include "Runtime/ManualRunLoop.h"
#include "Runtime/SerialQueue.h"
#include "Support/X11/SampleClient.h"
#include "X11TestDesktop.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// The largest difference in any one channel, alpha included, rather than a sum. For 0xff3366cc and
// 0xff3064ce the channels differ by 0, 3, 2 and 2, so the distance is 3.
int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16, 24}) most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return most;
}

// Runs the whole path once for each screen depth: sample windows on a private server, a
// full-display stream, and a look at the pixels of its frames. The stream is stopped and the queue
// emptied before the next round starts another server.
TEST(X11ScreenDepthTest, WindowsOfSixteenAndThirtyBitScreensReachTheFramesInTheirColours) {
    struct Case {
        const char* screen;
        int tolerance;  // per channel: what the screen's channels can hold of 8 bits
    };
    // Outlives the streams, so the last hold on it never goes on its own thread.
    const auto queue = std::make_shared<ThreadSerialQueue>("test.depth");
    // A 5-bit channel has 32 levels, about 8 apart on the 8-bit scale (255 / 31), hence the
    // tolerance of 8. Ten bits hold every 8-bit level closely, so 1 is enough for rounding.
    for (const Case k : {Case{"1920x1080x16", 8}, Case{"1920x1080x30", 1}}) {
        SCOPED_TRACE(k.screen);
        std::string why;
        auto desktop = X11TestDesktop::start(WindowManager::none, why, {}, k.screen);
        ASSERT_TRUE(desktop) << why;
        const std::uint32_t colours[] = {0x3366cc, 0xd01070, 0xffffff};
        std::vector<std::unique_ptr<SampleClient>> clients;
        for (int i = 0; i < 3; ++i) {
            // The windows start at x = 100, 400 and 700 and are 200 wide, so 100 points of empty
            // screen separate them.
            clients.push_back(SampleClient::start(
                desktop->display(),
                {"Depth", colours[i], "200x150+" + std::to_string(100 + 300 * i) + "+100", 1, false, std::nullopt}));
            ASSERT_TRUE(clients.back());
        }
        ManualRunLoop loop;
        X11ScreenCaptureService service(loop, desktop->display());
        auto display = std::make_shared<const CaptureDisplay>(CaptureDisplay{0, {0, 0, 1920, 1080}, 1920, 1080});
        std::shared_ptr<const ShareableContent> content;
        service.getShareableContent(false, false, [&](auto c, auto) { content = c; });
        ASSERT_TRUE(loop.waitUntil([&] { return content != nullptr; }, 10s));
        ASSERT_FALSE(content->displays.empty());

        StreamConfiguration configuration;
        configuration.width = 1920;
        configuration.height = 1080;
        configuration.minimumFrameInterval = FrameInterval{1, 60};
        configuration.showsCursor = false;
        // With a clear background, a pixel that no window covers reads as 0, which the check for
        // empty screen below relies on.
        configuration.backgroundColor = Color::clear();
        auto recorder = std::make_shared<FrameRecorder>();
        auto stream = service.makeStream(ContentFilter::excludingWindows(content->displays[0], {}), configuration,
                                         recorder);
        ASSERT_TRUE(stream->addStreamOutput(recorder, StreamOutputType::screen, queue));
        std::optional<Status> started;
        stream->startCapture([&](Status s) { started = s; });
        ASSERT_TRUE(loop.waitUntil([&] { return started.has_value(); }, 10s));
        ASSERT_TRUE(*started) << started->error().message;

        const auto matches = [&](const Image& f) {
            for (int i = 0; i < 3; ++i) {
                // Samples the middle of each window: 100 + 200 / 2 = 200 for the first, then 500
                // and 800, at height 100 + 150 / 2 = 175. The frame is as large as the display, so
                // screen positions serve as pixel positions. The expected colour gets full alpha
                // because a shown window is opaque.
                if (channelDistance(f.pixel(200 + 300 * i, 175), 0xff000000u | colours[i]) > k.tolerance) return false;
            }
            // No window reaches this point. It must match exactly, without tolerance, so a screen
            // background drawn into the frame would fail here.
            return f.pixel(1500, 800) == 0u;
        };
        SharedImage last;
        // Early frames may lack some of the windows, so this waits for one that holds all three.
        // `last` keeps the newest picture for the failure message.
        EXPECT_TRUE(loop.waitUntil([&] {
            const auto frames = recorder->completeFrames();
            if (frames.empty()) return false;
            last = frames.back().image();
            return last && matches(*last);
        }, 5s)) << "window pixel " << (last ? last->pixel(200, 175) : 0u);
        std::optional<Status> stopped;
        stream->stopCapture([&](Status s) { stopped = s; });
        loop.waitUntil([&] { return stopped.has_value(); }, 10s);
        stream.reset();
        // Frames still queued let go of the stream's state before the next server comes.
        std::atomic<bool> drained = false;
        // A serial queue runs this after everything queued before it, so once the flag is set the
        // earlier frames have been handled. The flag is atomic because it is written on the
        // queue's thread and read on this one.
        queue->async([&] { drained = true; });
        loop.waitUntil([&] { return drained.load(); }, 10s);
    }
}

// The layouts a true-colour visual can have, without a server: each channel lands in its BGRA byte.
TEST(X11PixelFormatTest, EachLayoutGivesItsChannelsTheirPlace) {
    struct Case {
        const char* name;
        std::uint8_t depth, bitsPerPixel;
        std::uint32_t red, green, blue;
        std::uint32_t pixel;     // as the server holds it
        std::uint32_t expected;  // 0xAARRGGBB
    };
    // Narrow channels must widen so that full stays full. In the first case green is 0x20 of 6
    // bits and becomes 0x82, and blue is 0x01 of 5 bits and becomes 0x08. Ten-bit channels lose
    // their two low bits: 0x200 becomes 0x80 and 0x004 becomes 0x01. The last case expects the 32
    // bits unchanged, with the unused top byte still 0, while the others expect alpha 0xff.
    const std::vector<Case> cases = {
        {"5-6-5", 16, 16, 0xf800, 0x7e0, 0x1f, 0xf800 | (0x20 << 5) | 0x01, 0xffff8208},
        {"5-6-5 white", 16, 16, 0xf800, 0x7e0, 0x1f, 0xffff, 0xffffffff},
        {"5-5-5", 15, 16, 0x7c00, 0x3e0, 0x1f, (0x1f << 10) | 0x10, 0xffff0084},
        {"10-10-10, red high", 30, 32, 0x3ff00000, 0xffc00, 0x3ff, (0x3ffu << 20) | (0x200 << 10) | 0x004,
         0xffff8001},
        {"10-10-10, red low", 30, 32, 0x3ff, 0xffc00, 0x3ff00000, 0x3ffu | (0x100u << 20), 0xffff0040},
        {"8-8-8 in 32 bits", 24, 32, 0xff0000, 0xff00, 0xff, 0x00123456, 0x00123456},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        xcb_visualtype_t visual{};
        visual.visual_id = 1;
        visual._class = XCB_VISUAL_CLASS_TRUE_COLOR;
        visual.red_mask = k.red;
        visual.green_mask = k.green;
        visual.blue_mask = k.blue;
        // The 32 is the scanline pad in bits: each row is filled up to a multiple of 4 bytes.
        const xcb_format_t format{k.depth, k.bitsPerPixel, 32, {}};
        const auto f = x11::X11PixelFormat::of(visual, k.depth, format);
        ASSERT_TRUE(f);
        // Three pixels a row: a 16-bit row is padded to 8 bytes.
        const int width = 3;
        // Three 16-bit pixels take 6 bytes and are padded to 8. The second row catches a copy that
        // steps by 6 instead, since it would look for the pixel 2 bytes too early.
        std::vector<std::uint8_t> data(f->bytesPerRow(width) * 2, 0);
        EXPECT_EQ(f->bytesPerRow(width), k.bitsPerPixel == 16 ? 8u : 12u);
        for (int y = 0; y < 2; ++y) {
            std::uint8_t* row = data.data() + f->bytesPerRow(width) * std::size_t(y);
            // Puts the value in the third pixel of the row, at byte 4 for 16 bits and byte 8 for
            // 32. Copying from the start of `k.pixel` takes its low bytes on a little-endian
            // machine.
            std::memcpy(row + (k.bitsPerPixel / 8) * 2, &k.pixel, k.bitsPerPixel / 8);
        }
        std::shared_ptr<Image> image;
        f->copy(data.data(), width, 2, image);
        ASSERT_TRUE(image);
        for (int y = 0; y < 2; ++y) EXPECT_EQ(image->pixel(2, y), k.expected) << "row " << y;
    }
    // A pseudo-colour pixel is an index into a colour map and has no channels to take apart, so no
    // format is given for it.
    xcb_visualtype_t colourMap{};
    colourMap._class = XCB_VISUAL_CLASS_PSEUDO_COLOR;
    EXPECT_FALSE(x11::X11PixelFormat::of(colourMap, 8, xcb_format_t{8, 8, 32, {}}));
    // The same masks are accepted above with 32 bits a pixel; here the pixel is packed into 3
    // bytes, and that is refused.
    xcb_visualtype_t packed{};
    packed._class = XCB_VISUAL_CLASS_TRUE_COLOR;
    packed.red_mask = 0xff0000, packed.green_mask = 0xff00, packed.blue_mask = 0xff;
    EXPECT_FALSE(x11::X11PixelFormat::of(packed, 24, xcb_format_t{24, 24, 32, {}}));
}

}  // namespace
}  // namespace qm::test
