#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Fake/FakeCameraSession.h"
#include "Support/CoreFixture.h"
#include "UiSupport/WidgetPump.h"
#include "Windows/CameraOverlayView.h"
#include "Windows/FrameScaling.h"
#include "Windows/OutputRendererView.h"
#include "Windows/OutputWindowView.h"
#include "Windows/PreviewContentView.h"
#include "Windows/SampleBufferDisplayView.h"

namespace qm {
namespace {

using test::CoreFixture;
using test::render;
using test::settle;
using test::settleUntil;

constexpr int kBorder = 3;  // the three rings along the Output window's inner edge

// A picture in which neighbouring pixels differ, clear beside a shared window and half clear along
// its edge, so both the filter and the canvas under the frame show in every pixel compared.
Image patterned(int width, int height, std::uint32_t seed) {
    Image image = Image::make(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = (std::uint32_t(x) * 7919u + std::uint32_t(y) * 104729u + seed * 613u) & 0xffffffu;
            const bool inWindow = x >= 100 && x < 1500 && y >= 80 && y < 950;
            const bool atEdge = x >= 1500 && x < 1540 && y >= 80 && y < 990;
            image.setPixel(x, y, inWindow ? 0xff000000u | rgb : atEdge ? 0x60000000u : 0);
        }
    return image;
}

// The next frame: `changed` painted anew (whole rectangles of the pattern with another seed), said to
// differ from `previous` only there; with none, a frame that says nothing of its predecessor.
SharedImage nextFrame(const SharedImage& previous, std::uint64_t serial, const std::vector<PixelRect>& changed) {
    const Image fresh = patterned(1920, 1080, std::uint32_t(serial));
    Image image = previous ? *previous : fresh;
    for (const PixelRect& r : changed)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) image.setPixel(x, y, fresh.pixel(x, y));
    if (changed.empty()) image = fresh;
    image.serial = serial;
    image.previousSerial = changed.empty() ? 0 : previous->serial;
    image.changedSincePrevious = changed;
    return std::make_shared<const Image>(std::move(image));
}

// What the window's pixels hold now, as its last paints left them: no paint of its own is made.
QImage onScreen(QWidget& window) {
    return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one channel between two pixels.
int distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The Output window's content and the preview, both shown, on a white canvas with the camera overlay,
// over the whole core on the fake desktop showing frames.
class FramePaintPixelsTest : public ::testing::Test {
  protected:
    FramePaintPixelsTest() {
        core.platform.display(1, Rect{0, 0, 1920, 1080}, 1, "Main");
        core.cameraService->addDevice(CameraDevice{"cam-1", "Front Camera"});
        core.addSampleDesktop();
        core.compose();
        output = std::make_unique<OutputWindowView>(core.loop, core.outputViewModel);
        output->resize(1280, 780);
        output->show();
        preview = std::make_unique<PreviewContentView>(core.loop, core.outputViewModel, core.mainViewModel);
        preview->resize(520, 293);
        preview->show();
        settle(core.loop);
        auto& model = *core.mainViewModel;
        model.start();
        step();
        for (const auto& app : model.appListViewModel().applications().get()) {
            if (app.identity != CoreFixture::editor()) continue;
            VisibilityPolicy policy = model.policy().get();
            policy.setApplication(app.identity, model.windowIdentities(app), true);
            model.policy().set(policy);
        }
        model.setCanvasBackgroundMode(CanvasBackgroundMode::white);
        CameraOverlayConfiguration overlay;
        overlay.isEnabled = true;
        overlay.cameraDeviceID = "cam-1";
        model.cameraOverlay().set(overlay);
        model.scheduleCaptureUpdate();
        step();
        core.cameraService->sessions().back()->deliverFrame(FakeCameraSession::patternedFrame(640, 360, 3));
        core.deliverFrame();
        settle(core.loop);
    }
    void step() {
        core.advance(300);
        settle(core.loop);
    }
    // Both views painted the frame through their own repaints.
    bool bothPainted(const SharedImage& frame) {
        return settleUntil(core.loop, [&] {
            return output->framesView()->displayView().displayLayer()->paintedFrame() == frame.get() &&
                   preview->framesView()->displayView().displayLayer()->paintedFrame() == frame.get();
        });
    }

    CoreFixture core;
    std::unique_ptr<OutputWindowView> output;
    std::unique_ptr<PreviewContentView> preview;
};

// After every paint, whole or of some rectangles only, each view's pixels are the whole frame scaled
// bilinearly over the canvas, and the border and the camera overlay still lie over it as a full
// repaint draws them.
TEST_F(FramePaintPixelsTest, EveryPaintLeavesTheWholeFrameScaledOverTheCanvasUnderTheBorderAndOverlay) {
    struct Step {
        const char* what;
        std::vector<PixelRect> changed;  // none: a whole frame
    };
    const std::vector<Step> steps = {
        {"a whole frame", {}},
        {"two windows far apart", {{150, 120, 400, 300}, {1200, 600, 260, 200}}},
        {"under the camera overlay and along the edges", {{1600, 800, 320, 280}, {0, 0, 1920, 12}, {0, 0, 10, 1080}}},
        {"one pixel", {{960, 540, 1, 1}}},
        {"the shared window's edge turning clear", {{1400, 70, 200, 900}}},
        {"another whole frame", {}},
    };
    ASSERT_TRUE(output->cameraOverlayView() && preview->cameraOverlayView());
    SharedImage frame;
    std::uint64_t serial = 1'000'000;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        frame = nextFrame(frame, ++serial, step.changed);
        core.renderer->enqueue(SampleBuffer(frame, std::int64_t(FrameStatus::complete)));
        ASSERT_TRUE(bothPainted(frame));
        for (QWidget* window : std::vector<QWidget*>{output.get(), preview.get()}) {
            const bool isOutput = window == output.get();
            SCOPED_TRACE(isOutput ? "Output" : "preview");
            const QImage shown = onScreen(*window);
            ASSERT_EQ(shown.size(), window->size());
            const QRect frameRect = isOutput ? output->framesView()->displayView().geometry()
                                             : preview->framesView()->displayView().geometry();
            ASSERT_FALSE(frameRect.isEmpty());
            // The frame scaled whole, then laid over the white canvas.
            const QImage scaled = scaleFrame(*frame, QRectF(0, 0, 1920, 1080), frameRect.size());
            // What lies over the frame, as a repaint of everything draws it.
            const QImage full = render(*window).convertToFormat(QImage::Format_RGB32);
            // The camera overlay, and the preview's badge, button and chips; the border covers the
            // whole Output window but draws only along its edge.
            QRegion over;
            for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisible() && child != window->findChild<OutputRendererView*>() &&
                    child->geometry() != window->rect())
                    over += child->geometry();
            ASSERT_TRUE(over.contains(isOutput ? output->cameraOverlayView()->geometry()
                                               : preview->cameraOverlayView()->geometry()));
            const QRect inside = isOutput ? window->rect().adjusted(kBorder, kBorder, -kBorder, -kBorder) : window->rect();
            int worst = 0, worstOver = 0;
            std::string where;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb seen = shown.pixel(x, y);
                    if (over.contains(QPoint(x, y)) || !inside.contains(x, y)) {
                        worstOver = std::max(worstOver, distance(seen, full.pixel(x, y)));
                        continue;
                    }
                    if (!frameRect.contains(x, y)) continue;
                    const QRgb p = scaled.pixel(x - frameRect.x(), y - frameRect.y());
                    const int keep = 255 - qAlpha(p);
                    const QRgb expected = qRgb(qRed(p) + keep, qGreen(p) + keep, qBlue(p) + keep);
                    const int d = distance(seen, expected);
                    if (d > worst) {
                        worst = d;
                        where = std::to_string(x) + "," + std::to_string(y);
                    }
                }
            EXPECT_LE(worst, 1) << "at " << where;
            EXPECT_LE(worstOver, 1);
        }
    }
}

}  // namespace
}  // namespace qm
