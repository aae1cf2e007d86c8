#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <vector>

#include "Platform/Fake/FakeDisplayLayer.h"
#include "Services/OutputRenderer.h"
#include "UiSupport/WidgetPump.h"
#include "Windows/OutputRendererView.h"
#include "Windows/SampleBufferDisplayView.h"

namespace qm {
namespace {

using test::near;
using test::pixelAt;
using test::render;
using test::settle;
using test::settleUntil;

SharedImage solidFrame(std::uint32_t argb, int width = 1920, int height = 1080) {
    auto image = Image::make(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, argb);
    return std::make_shared<const Image>(std::move(image));
}

// A frame that says it differs from `previous` only inside `changed`, painted there in its own colour.
SharedImage changedFrame(const SharedImage& previous, std::uint64_t serial, const std::vector<PixelRect>& changed,
                         std::uint32_t argb) {
    Image image = *previous;
    for (const PixelRect& r : changed)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) image.setPixel(x, y, argb);
    image.previousSerial = previous->serial;
    image.serial = serial;
    image.changedSincePrevious = changed;
    return std::make_shared<const Image>(std::move(image));
}

// The regions of the paints a widget gets.
class PaintRecorder : public QObject {
  public:
    explicit PaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    std::vector<QRegion> regions;
};

SampleBuffer buffer(const SharedImage& image) {
    return SampleBuffer(image, static_cast<std::int64_t>(FrameStatus::complete));
}

// A 1280 x 780 window with a grey canvas behind the frames view.
class FrameDisplayViewTest : public ::testing::Test {
  protected:
    FrameDisplayViewTest() {
        host.resize(1280, 780);
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, kCanvas);
        host.setPalette(palette);
        host.show();
    }
    OutputRendererView* addView(VideoGravity gravity = VideoGravity::resizeAspect) {
        auto* view = new OutputRendererView(loop, renderer, gravity, &host);
        view->setGeometry(host.rect());
        view->show();
        return view;
    }
    // Waits until the frames view painted the frame scaled, not from the fallback.
    bool showsScaled(OutputRendererView& view, const SharedImage& frame) {
        return settleUntil(loop, [&] {
            render(host);
            return view.displayView().displayLayer()->paintedFrame() == frame.get();
        });
    }

    const QColor kCanvas{90, 90, 90};
    ManualRunLoop loop;
    std::shared_ptr<OutputRenderer> renderer = std::make_shared<OutputRenderer>(loop);
    QWidget host;
};

TEST_F(FrameDisplayViewTest, PaintsTheNewestFrameAspectFitOverTheCanvas) {
    auto* view = addView();
    const auto red = solidFrame(0xffff0000u), blue = solidFrame(0xff0000ffu);
    renderer->enqueue(buffer(red));
    ASSERT_TRUE(showsScaled(*view, red));
    renderer->enqueue(buffer(blue));
    ASSERT_TRUE(showsScaled(*view, blue));
    const QImage image = render(host);
    // 1920 x 1080 in 1280 x 780: (0, 30, 1280, 720), canvas bands above and below.
    EXPECT_TRUE(near(pixelAt(image, 640, 390), Qt::blue));
    EXPECT_TRUE(near(pixelAt(image, 0, 31), Qt::blue));
    EXPECT_TRUE(near(pixelAt(image, 1279, 748), Qt::blue));
    EXPECT_TRUE(near(pixelAt(image, 640, 15), kCanvas, 0));
    EXPECT_TRUE(near(pixelAt(image, 640, 765), kCanvas, 0));
    EXPECT_EQ(view->displayView().displayLayer()->frameRect(), QRectF(0, 30, 1280, 720));
}

// A fit that lands between pixels: the view covers exactly the pixels the frame was scaled to, so
// the paint copies the scaled frame as it is instead of stretching it once more by a pixel.
// Two windows far apart changed: what is painted again, and so put to the X server, is the two of
// them, not the whole box between.
TEST_F(FrameDisplayViewTest, OnlyTheChangedRectanglesArePaintedAgain) {
    auto* view = addView();
    auto& display = view->displayView();
    auto first = std::make_shared<Image>(*solidFrame(0xff202020u));
    first->serial = 1;
    const SharedImage base = first;
    renderer->enqueue(buffer(base));
    ASSERT_TRUE(showsScaled(*view, base));
    // The first frame may be shown before its scaling is in, and the scaling then repaints the
    // whole view: that is over before the next frame comes, else the two are painted as one.
    const auto* layer = display.displayLayer().get();
    ASSERT_TRUE(settleUntil(loop, [&] { return layer->scaledSize() == layer->pixelRect().size(); }));
    host.repaint();
    PaintRecorder recorder(display);
    const auto next = changedFrame(base, 2, {{60, 60, 300, 200}, {1500, 800, 300, 200}}, 0xffff0000u);
    renderer->enqueue(buffer(next));
    // Painted by the window's own repaint, not by a render that repaints everything.
    ASSERT_TRUE(settleUntil(loop, [&] { return display.displayLayer()->paintedFrame() == next.get(); }));
    ASSERT_FALSE(recorder.regions.empty());
    const QRegion painted = recorder.regions.back();
    // 1920 x 1080 shown at 1280 x 720: the windows land at (40, 40, 200, 133) and (1000, 533, 200, 133).
    EXPECT_TRUE(painted.contains(QPoint(140, 100)));
    EXPECT_TRUE(painted.contains(QPoint(1100, 600)));
    EXPECT_FALSE(painted.contains(QPoint(640, 360)));
    EXPECT_FALSE(painted.contains(QPoint(1100, 100)));
}

// A view nobody can see keeps the newest frame without scaling it; shown again it paints that
// frame, never the one it scaled before it was hidden.
TEST_F(FrameDisplayViewTest, AHiddenViewScalesNothingAndShowsTheNewestFrameOnceShown) {
    auto* view = addView();
    const auto& layer = view->displayView().displayLayer();
    const auto red = solidFrame(0xffff0000u), blue = solidFrame(0xff0000ffu);
    renderer->enqueue(buffer(red));
    ASSERT_TRUE(showsScaled(*view, red));
    host.hide();
    renderer->enqueue(buffer(blue));
    test::settleFor(loop, 100);
    EXPECT_TRUE(layer->scaledSize().isEmpty());
    host.show();
    EXPECT_TRUE(near(pixelAt(render(host), 640, 390), Qt::blue));
    ASSERT_TRUE(settleUntil(loop, [&] { return !layer->scaledSize().isEmpty(); }));
    EXPECT_TRUE(near(pixelAt(render(host), 640, 390), Qt::blue));

    // Hidden on its own (no frames to show), the same.
    view->hide();
    renderer->enqueue(buffer(red));
    test::settleFor(loop, 100);
    EXPECT_TRUE(layer->scaledSize().isEmpty());
    view->show();
    ASSERT_TRUE(showsScaled(*view, red));
    EXPECT_TRUE(near(pixelAt(render(host), 640, 390), Qt::red));
}

TEST_F(FrameDisplayViewTest, TheViewIsAsLargeAsTheScaledFrameWhereverTheFitLands) {
    struct Case {
        QSize host;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {{1280, 780}, {0, 30, 1280, 720}},
        {{1275, 768}, {0, 25, 1275, 717}},   // 717.19 high from y 25.41
        {{408, 240}, {0, 5, 408, 230}},      // 229.5 high from y 5.25
        {{777, 1001}, {0, 282, 777, 437}},   // 437.06 high from y 281.97
        {{1001, 500}, {56, 0, 889, 500}},    // 888.89 wide from x 56.06
    };
    const auto frame = solidFrame(0xff00ff00u);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.host.width() << "x" << c.host.height());
        host.resize(c.host);
        auto* view = addView();
        const auto& layer = view->displayView().displayLayer();
        renderer->enqueue(buffer(frame));
        ASSERT_TRUE(settleUntil(loop, [&] {
            render(host);
            return !layer->scaledSize().isEmpty();
        }));
        EXPECT_EQ(layer->pixelRect(), c.expected);
        EXPECT_EQ(view->displayView().geometry(), c.expected);
        EXPECT_EQ(layer->scaledSize(), c.expected.size());
        delete view;
    }
}

TEST_F(FrameDisplayViewTest, AClearedLayerPaintsNothingAndNoScalingFromBeforeTheClearComesBack) {
    auto* view = addView();
    const auto red = solidFrame(0xffff0000u);
    renderer->enqueue(buffer(red));
    ASSERT_TRUE(showsScaled(*view, red));
    renderer->clear();
    EXPECT_TRUE(near(pixelAt(render(host), 640, 390), kCanvas, 0));

    // A frame whose scaling is still under way when the layer is cleared never shows, not even in
    // place of the next frame before that one's own scaling is done.
    for (int i = 0; i < 5; ++i) {
        const auto green = solidFrame(0xff00ff00u);
        renderer->enqueue(buffer(green));
        renderer->clear();
        test::settleFor(loop, 50);  // lets the scaling finish
        EXPECT_TRUE(near(pixelAt(render(host), 640, 390), kCanvas, 0)) << "round " << i;
        EXPECT_EQ(view->displayView().displayLayer()->paintedFrame(), nullptr);
        const auto blue = solidFrame(0xff0000ffu);
        renderer->enqueue(buffer(blue));
        EXPECT_TRUE(near(pixelAt(render(host), 640, 390), Qt::blue)) << "round " << i;
        renderer->clear();
        test::settleFor(loop, 50);
    }
    // The layer stays attached: the next frame shows again.
    const auto blue = solidFrame(0xff0000ffu);
    renderer->enqueue(buffer(blue));
    ASSERT_TRUE(showsScaled(*view, blue));
    EXPECT_TRUE(near(pixelAt(render(host), 640, 390), Qt::blue));
}

TEST_F(FrameDisplayViewTest, AFrameAtItsShownSizeIsShownPixelForPixel) {
    auto* view = addView();
    const auto frame = solidFrame(0xff00ff00u, 1280, 720);
    renderer->enqueue(buffer(frame));
    settle(loop);
    const QImage image = render(host);
    EXPECT_EQ(view->displayView().displayLayer()->paintedFrame(), frame.get());
    EXPECT_EQ(pixelAt(image, 640, 390), QColor(Qt::green));
    // The frame is kept by what shows it.
    EXPECT_GT(frame.use_count(), 1);
}

TEST_F(FrameDisplayViewTest, ThePreviewTwinIsTurnedToAspectFitWhenAttached) {
    auto* view = addView(VideoGravity::resizeAspectFill);
    EXPECT_EQ(view->displayView().displayLayer()->videoGravity(), VideoGravity::resizeAspect);
    EXPECT_EQ(view->displayView().displayLayer()->backgroundColor(), Color::clear());
    EXPECT_FALSE(view->displayView().displayLayer()->isOpaque());
}

TEST_F(FrameDisplayViewTest, TheLayerIsAttachedForTheViewsLifeOnly) {
    auto* first = addView();
    auto* second = addView();
    const std::shared_ptr<FrameDisplayLayer> firstLayer = first->displayView().displayLayer();
    const auto red = solidFrame(0xffff0000u, 1280, 720);
    renderer->enqueue(buffer(red));
    settle(loop);
    EXPECT_EQ(firstLayer->status(), DisplayLayerStatus::rendering);
    EXPECT_EQ(second->displayView().displayLayer()->status(), DisplayLayerStatus::rendering);

    // Refreshing keeps one entry: a clear after it flushes the layer, once.
    first->refresh();
    first->refresh();
    renderer->clear();
    EXPECT_EQ(firstLayer->frameRect(), QRectF());

    // Destroyed: its layer, still held here, gets no further frames.
    delete first;
    renderer->enqueue(buffer(red));
    settle(loop);
    EXPECT_EQ(firstLayer->frameRect(), QRectF());
    EXPECT_EQ(firstLayer->status(), DisplayLayerStatus::unknown);
    EXPECT_EQ(second->displayView().displayLayer()->status(), DisplayLayerStatus::rendering);
}

}  // namespace
}  // namespace qm
