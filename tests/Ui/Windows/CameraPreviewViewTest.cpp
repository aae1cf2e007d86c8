/*
 * Checks the camera preview and its overlay by the pixels they draw. A fake session delivers
 * frames of known colours, settle() lets the run loop bring them to the view, and the tests then
 * render the white host widget and sample points of it. A point the view leaves uncovered
 * therefore reads white. Mask shapes are also tested as bare paths, and the number of frame sinks
 * on a session shows whether a view is still attached to it.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <thread>
#include <vector>

#include "Platform/Fake/FakeCameraSession.h"
#include "UiSupport/WidgetPump.h"
#include "Windows/CameraOverlayView.h"
#include "Windows/CameraPreviewView.h"

namespace qm {
namespace {

using test::near;
using test::pixelAt;
using test::render;
using test::settle;

// A camera frame: left half one colour, right half another.
SharedImage splitFrame(std::uint32_t left, std::uint32_t right, int width = 1280, int height = 720) {
    // Columns below width / 2 take the left colour, so at 1280 wide the right one starts at column
    // 640.
    auto image = Image::make(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, x < width / 2 ? left : right);
    return std::make_shared<const Image>(std::move(image));
}

// Pixels are 0xAARRGGBB, with full opacity in the top byte.
constexpr std::uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu, kGreen = 0xff00ff00u;

class CameraPreviewViewTest : public ::testing::Test {
  protected:
    CameraPreviewViewTest() {
        host.resize(300, 200);
        // Without the filled background the white checks outside the mask would have nothing
        // definite to read.
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Qt::white);
        host.setPalette(palette);
        preview = new CameraPreviewView(loop, &host);
        preview->setGeometry(0, 0, 120, 80);
        session->startRunning();
        preview->setSession(session);
        host.show();
    }
    // Renders the host anew for each point, so it shows the state at the time of the call.
    QColor at(int x, int y) { return pixelAt(render(host), x, y); }

    // Declared before the host, so it is destroyed after it: the preview is a child of the host
    // and holds on to this loop.
    ManualRunLoop loop;
    std::shared_ptr<FakeCameraSession> session = std::make_shared<FakeCameraSession>(true, true);
    QWidget host;
    // Owned by the host as its Qt parent. A test may delete it early, as a deleted child leaves
    // its parent's list.
    CameraPreviewView* preview;
};

TEST(CameraPreviewMaskTest, PathsForEachShape) {
    // The circle's diameter is the shorter side: 80 in a view of 120 by 80, centred with (120 -
    // 80) / 2 = 20 left free on either side.
    const QPainterPath circle = CameraPreviewView::maskPath(CameraShape::circle, {120, 80});
    EXPECT_EQ(circle.boundingRect(), QRectF(20, 0, 80, 80));
    EXPECT_EQ(CameraPreviewView::maskPath(CameraShape::square, {120, 80}).boundingRect(), QRectF(0, 0, 120, 80));
    // A rounded corner of radius r leaves out the corner up to r (1 - 1/sqrt 2) along the diagonal.
    struct Case {
        QSizeF size;
        double radius;
    };
    // The radius is 0.18 of the shorter side: 0.18 * 80 = 14.4 and 0.18 * 129.6 = 23.328.
    for (const Case& c : std::vector<Case>{{{120, 80}, 14.4}, {{129.6, 129.6}, 23.328}}) {
        SCOPED_TRACE(c.radius);
        const QPainterPath rounded = CameraPreviewView::maskPath(CameraShape::roundedSquare, c.size);
        EXPECT_EQ(rounded.boundingRect(), QRectF(QPointF(0, 0), c.size));
        // For radius 14.4 this gives about 4.22, so the point at 3.92 has to be outside and the
        // one at 4.52 inside. The margin of 0.3 leaves room for the curve being an approximation.
        const double edge = c.radius * (1 - 1 / std::sqrt(2.0));
        EXPECT_FALSE(rounded.contains(QPointF(edge - 0.3, edge - 0.3)));
        EXPECT_TRUE(rounded.contains(QPointF(edge + 0.3, edge + 0.3)));
        EXPECT_FALSE(rounded.contains(QPointF(c.size.width() - edge + 0.3, c.size.height() - edge + 0.3)));
    }
}

// One frame serves all three shapes, so a change of shape has to redraw the picture already there.
// For the circle, with centre (60, 40) and radius 40, the point (60, 2) is 38 away and inside,
// while (25, 5) is about 49.5 away and outside.
TEST_F(CameraPreviewViewTest, EachMaskKeepsItsInsideAndClearsItsOutside) {
    session->deliverFrame(splitFrame(kRed, kRed));
    settle(loop);
    struct Case {
        CameraShape shape;
        std::vector<QPoint> inside, outside;
    };
    const std::vector<Case> cases{
        {CameraShape::circle, {{60, 40}, {95, 40}, {60, 2}}, {{10, 40}, {25, 5}, {110, 75}, {2, 2}}},
        {CameraShape::square, {{1, 1}, {118, 78}, {10, 40}, {60, 40}}, {{125, 40}, {60, 85}}},
        {CameraShape::roundedSquare, {{7, 7}, {10, 40}, {112, 72}, {60, 40}}, {{2, 2}, {117, 77}, {117, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toString(c.shape)));
        preview->setShape(c.shape);
        const QImage image = render(host);
        for (const QPoint& p : c.inside) EXPECT_TRUE(near(pixelAt(image, p.x(), p.y()), Qt::red)) << p.x() << "," << p.y();
        for (const QPoint& p : c.outside) EXPECT_TRUE(near(pixelAt(image, p.x(), p.y()), Qt::white)) << p.x() << "," << p.y();
    }
}

TEST_F(CameraPreviewViewTest, MirroringFlipsThePicture) {
    // In a view 80 wide the colours meet at x = 40, which puts 20 and 60 well inside their halves.
    preview->setGeometry(0, 0, 80, 80);
    preview->setShape(CameraShape::square);
    session->deliverFrame(splitFrame(kRed, kBlue));
    settle(loop);
    EXPECT_TRUE(near(at(20, 40), Qt::red));
    EXPECT_TRUE(near(at(60, 40), Qt::blue));
    // No new frame and no settling follows: the picture on show has to flip by itself.
    preview->setMirrored(true);
    EXPECT_TRUE(near(at(20, 40), Qt::blue));
    EXPECT_TRUE(near(at(60, 40), Qt::red));
    // The next frame stays mirrored.
    session->deliverFrame(splitFrame(kGreen, kRed));
    settle(loop);
    EXPECT_TRUE(near(at(20, 40), Qt::red));
    EXPECT_TRUE(near(at(60, 40), Qt::green));
}

TEST_F(CameraPreviewViewTest, FramesFromTheCameraThreadReachTheView) {
    preview->setShape(CameraShape::square);
    std::thread camera([&] {
        for (int i = 0; i < 20; ++i) session->deliverFrame(splitFrame(kBlue, kBlue, 64, 36));
        session->deliverFrame(splitFrame(kGreen, kGreen, 64, 36));
    });
    // Joined before the loop is settled, so all 21 frames arrive from the other thread before the
    // test thread handles them.
    camera.join();
    settle(loop);
    EXPECT_TRUE(near(at(60, 40), Qt::green));  // only the newest is shown
}

TEST_F(CameraPreviewViewTest, AnotherSessionReplacesTheOldOneAndTheSameOneChangesNothing) {
    preview->setShape(CameraShape::square);
    session->deliverFrame(splitFrame(kRed, kRed));
    settle(loop);
    // Setting the same session again must not add a second sink or clear the picture.
    preview->setSession(session);
    EXPECT_EQ(session->frameSinkCount(), 1u);
    EXPECT_TRUE(near(at(60, 40), Qt::red));

    auto next = std::make_shared<FakeCameraSession>(true, true);
    next->startRunning();
    preview->setSession(next);
    EXPECT_EQ(session->frameSinkCount(), 0u);
    EXPECT_EQ(next->frameSinkCount(), 1u);
    // White straight after the switch, before the new session has delivered anything.
    EXPECT_TRUE(near(at(60, 40), Qt::white));  // the old session's picture is gone
    session->deliverFrame(splitFrame(kBlue, kBlue));
    settle(loop);
    EXPECT_TRUE(near(at(60, 40), Qt::white));
    next->deliverFrame(splitFrame(kGreen, kGreen));
    settle(loop);
    EXPECT_TRUE(near(at(60, 40), Qt::green));

    // The deleted view has to take its sink away, or the session, which lives on, would deliver to
    // a view that is gone.
    delete preview;
    EXPECT_EQ(next->frameSinkCount(), 0u);
}

TEST_F(CameraPreviewViewTest, OverlayCastsItsShadowDownwards) {
    // Leaves the overlay as the only thing drawn on the host.
    delete preview;
    auto* overlay = new CameraOverlayView(loop, &host);
    host.resize(300, 300);
    CameraOverlayConfiguration configuration;
    // Centre (150, 150) and size 100 give a square from 100 to 200 both ways.
    overlay->apply(session, configuration, CameraOverlayPlacement{{150, 150}, 100, 1});
    EXPECT_EQ(overlay->previewGeometry(), QRect(100, 100, 100, 100));
    session->deliverFrame(splitFrame(kRed, kRed));
    settle(loop);
    const QImage image = render(host);
    test::saveScreenshot(image, "camera-overlay-shadow");
    EXPECT_TRUE(near(pixelAt(image, 150, 150), Qt::red));
    // Both samples lie about 3 pixels outside the circle, one under its lowest point and one over
    // its highest. At equal distance an even shadow would be equally dark, so the darker lower one
    // shows the offset.
    const int below = pixelAt(image, 150, 203).lightness();
    const int above = pixelAt(image, 150, 97).lightness();
    EXPECT_LT(below, 235);    // shadow under the circle
    EXPECT_LT(below, above);  // offset downwards
    // Far from the circle the shadow has faded out, hence the narrow tolerance of 2.
    EXPECT_TRUE(near(pixelAt(image, 150, 290), Qt::white, 2));
    EXPECT_TRUE(near(pixelAt(image, 20, 20), Qt::white, 2));

    // Pushed out of the view by its margins: not shown at all.
    overlay->apply(session, configuration, CameraOverlayPlacement{{5000, 150}, 100, 1});
    EXPECT_FALSE(overlay->isVisible());
}

}  // namespace
}  // namespace qm
