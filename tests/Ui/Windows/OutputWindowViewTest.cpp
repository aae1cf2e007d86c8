#include <gtest/gtest.h>

#include <QLabel>
#include <QPaintEvent>
#include <string>
#include <vector>

#include "Platform/Fake/FakeCameraSession.h"
#include "Support/CoreFixture.h"
#include "UiSupport/WidgetPump.h"
#include "Windows/CameraOverlayView.h"
#include "Windows/OutputFrameOverlay.h"
#include "Windows/OutputRendererView.h"
#include "Windows/OutputWindowView.h"
#include "Windows/SampleBufferDisplayView.h"
#include "Windows/StatusCardView.h"

namespace qm {
namespace {

using test::CoreFixture;
using test::near;
using test::pixelAt;
using test::render;
using test::settle;
using test::settleUntil;

// The Output window's content, 1280 x 780, over the whole core on the fake desktop.
class OutputWindowViewTest : public ::testing::Test {
  protected:
    // Fakes that matter at startup, such as the permission probe, are set before this call. The
    // view is shown and settled before start(), so it lives through the startup status changes.
    void launch() {
        core.compose();
        view = std::make_unique<OutputWindowView>(core.loop, core.outputViewModel);
        view->resize(1280, 780);
        view->show();
        settle(core.loop);
        core.mainViewModel->start();
        step();
    }
    // Lets a capture update run and the view sync.
    void step() {
        // Settling alone does not move the clock, so work held back by a delay needs the advance
        // first.
        core.advance(300);
        settle(core.loop);
    }
    // Call after launch(), since the editor is looked up in the running core's application list.
    // The policy is edited as a copy and set back, so the editor and its windows change in one
    // update.
    void allowEditor() {
        auto& model = *core.mainViewModel;
        for (const auto& app : model.appListViewModel().applications().get()) {
            if (app.identity != CoreFixture::editor()) continue;
            VisibilityPolicy policy = model.policy().get();
            policy.setApplication(app.identity, model.windowIdentities(app), true);
            model.policy().set(policy);
        }
        model.scheduleCaptureUpdate();
        step();
    }
    // Sets the flag and asks for a capture update, so that after the step both the card and the
    // capture have caught up.
    void setPanicHidden(bool hidden) {
        core.mainViewModel->isPanicHidden().set(hidden);
        core.mainViewModel->scheduleCaptureUpdate();
        step();
    }
    bool cardShows() const { return view->statusCard()->isVisible(); }
    std::string cardTitle() const { return view->statusCard()->content().title; }
    // Whether some pixel of the rendered view has that window's colour.
    bool showsWindow(std::uint32_t id) {
        // Every fourth pixel is sampled in both directions, so a patch of 4 x 4 pixels is hit
        // wherever it lies. The tolerance of 2, against near()'s default of 12, keeps similar
        // colours from passing for this one.
        const QImage image = render(*view);
        const Color c = test::windowColor(id);
        const QColor wanted = QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                if (near(pixelAt(image, x, y), wanted, 2)) return true;
        return false;
    }

    // Declared before the view and so destroyed after it; the view is built on this loop and view
    // model.
    CoreFixture core;
    std::unique_ptr<OutputWindowView> view;
};

TEST_F(OutputWindowViewTest, CardAndFramesFollowTheStatus) {
    core.addSampleDesktop();
    core.permissionProbe->setGranted(false);
    launch();
    ASSERT_EQ(core.outputViewModel->streamStatus().get(), StreamStatus::blank(OutputBlankReason::permissionMissing));
    EXPECT_TRUE(cardShows());
    EXPECT_EQ(cardTitle(), "Screen Recording Permission Required");
    EXPECT_EQ(view->statusCard()->content().symbolName, "lock.shield.fill");
    EXPECT_FALSE(view->framesView()->isVisible());
    test::saveScreenshot(render(*view), "output-window-permission-missing");

    // Granted: sanitized with nothing selected shows the empty canvas without a card.
    core.permissionProbe->setGranted(true);
    core.applicationEvents.becomeActive();
    step();
    ASSERT_EQ(core.outputViewModel->streamStatus().get(), StreamStatus::blank(OutputBlankReason::nothingSelected));
    EXPECT_FALSE(cardShows());

    allowEditor();
    ASSERT_EQ(core.outputViewModel->streamStatus().get(), StreamStatus::starting());
    EXPECT_TRUE(cardShows());
    EXPECT_EQ(cardTitle(), "Preparing Quillomere Output");

    // The first frame of a still desktop is the only one the capture sends: it must show.
    ASSERT_TRUE(core.deliverFrame());
    settle(core.loop);
    ASSERT_TRUE(core.outputViewModel->streamStatus().get().is(StreamStatus::Case::running));
    EXPECT_FALSE(cardShows());
    EXPECT_TRUE(view->framesView()->isVisible());
    // The status can be running before the picture has reached the widget, so the pixels are
    // polled for up to two seconds.
    EXPECT_TRUE(settleUntil(core.loop, [&] { return showsWindow(CoreFixture::kBudget); }));
    // Checked once the budget window has appeared, because an empty canvas would pass as well.
    EXPECT_FALSE(showsWindow(CoreFixture::kPasswords));
    test::saveScreenshot(render(*view), "output-window-running");

    setPanicHidden(true);
    EXPECT_TRUE(cardShows());
    EXPECT_EQ(cardTitle(), "Quillomere Output Is Blank");
    EXPECT_FALSE(view->framesView()->isVisible());
    EXPECT_FALSE(showsWindow(CoreFixture::kBudget));

    // Resumed: a new stream; the old frame does not come back before the new one.
    setPanicHidden(false);
    EXPECT_FALSE(showsWindow(CoreFixture::kBudget));
    ASSERT_TRUE(core.deliverFrame());
    settle(core.loop);
    EXPECT_TRUE(settleUntil(core.loop, [&] { return showsWindow(CoreFixture::kBudget); }));
}

// Counts the paints of a widget that cover all of it.
class WholePaintCounter : public QObject {
  public:
    explicit WholePaintCounter(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == widget_ && event->type() == QEvent::Paint &&
            static_cast<QPaintEvent*>(event)->rect() == widget_->rect())
            ++count;
        return false;
    }

  private:
    QWidget* widget_;
};

// Every catalog publishes again what did not change, about every 2 s, while the window is shared:
// a meeting application would receive the whole window each time.
TEST_F(OutputWindowViewTest, CatalogsThatChangeNothingRepaintNoneOfTheWindow) {
    core.addSampleDesktop();
    launch();
    allowEditor();
    ASSERT_TRUE(core.deliverFrame());
    ASSERT_TRUE(settleUntil(core.loop, [&] { return showsWindow(CoreFixture::kBudget); }));
    auto* border = view->findChild<OutputFrameOverlay*>();
    ASSERT_NE(border, nullptr);
    for (int i = 0; i < 4; ++i) step();
    WholePaintCounter whole(border);
    for (int i = 0; i < 3; ++i) {
        core.advance(2100);
        settle(core.loop);
    }
    EXPECT_EQ(whole.count, 0);
}

TEST_F(OutputWindowViewTest, CardTextIsDarkOnAWhiteCanvasAndLightOnABlackOne) {
    core.addSampleDesktop();
    launch();
    struct Case {
        CanvasBackgroundMode mode;
        QColor canvas;
        bool darkText;
    };
    for (const Case& c : std::vector<Case>{{CanvasBackgroundMode::white, Qt::white, true},
                                           {CanvasBackgroundMode::black, Qt::black, false}}) {
        SCOPED_TRACE(std::string(toString(c.mode)));
        core.mainViewModel->setCanvasBackgroundMode(c.mode);
        setPanicHidden(true);
        ASSERT_TRUE(cardShows());
        const QImage image = render(*view);
        test::saveScreenshot(image, c.darkText ? "output-window-panic-white" : "output-window-panic-black");
        EXPECT_TRUE(near(pixelAt(image, 100, 100), c.canvas, 0));
        // The card's title: pixels far from the canvas colour, dark ones on white, light ones on black.
        const QRect title = view->statusCard()->findChildren<QLabel*>().front()->geometry().translated(
            view->statusCard()->pos());
        // Label geometry is relative to the card, so adding the card's position gives view
        // coordinates, as long as the title is a direct child of the card and the card of the
        // view. QRect's bottom() and right() lie inside the rectangle, hence <= in both loops.
        int dark = 0, light = 0;
        for (int y = title.top(); y <= title.bottom(); ++y)
            for (int x = title.left(); x <= title.right(); ++x) {
                // Lightness runs from 0 to 255, and blended edge pixels from 60 to 200 count for
                // neither side. The canvas itself feeds the opposite counter: on white it raises
                // light, while the check reads dark.
                const int l = pixelAt(image, x, y).lightness();
                dark += l < 60;
                light += l > 200;
            }
        EXPECT_GT(c.darkText ? dark : light, 20);
        setPanicHidden(false);
    }
}

// Sanitized frames are clear wherever nothing shared is: the canvas shows there, around the shared
// window, inside the frame's own rectangle as well as beside it.
TEST_F(OutputWindowViewTest, TheCanvasShowsAroundTheSharedWindows) {
    core.addSampleDesktop();
    launch();
    allowEditor();
    ASSERT_TRUE(core.deliverFrame());
    settle(core.loop);
    struct Case {
        CanvasBackgroundMode mode;
        QColor canvas;
    };
    for (const Case& c : std::vector<Case>{{CanvasBackgroundMode::white, Qt::white},
                                           {CanvasBackgroundMode::gray, QColor::fromRgbF(0.22f, 0.22f, 0.22f)},
                                           {CanvasBackgroundMode::black, Qt::black}}) {
        SCOPED_TRACE(std::string(toString(c.mode)));
        core.mainViewModel->setCanvasBackgroundMode(c.mode);
        step();
        ASSERT_TRUE(core.deliverFrame());
        const QRect frame = view->framesView()->displayView().geometry();
        ASSERT_FALSE(frame.isEmpty());
        std::size_t canvas = 0, total = 0;
        const bool settled = settleUntil(core.loop, [&] {
            // Once the scaler delivered: the paint before it stretches the frame itself.
            if (view->framesView()->displayView().displayLayer()->scaledSize() != frame.size() ||
                !showsWindow(CoreFixture::kBudget))
                return false;
            const QImage image = render(*view);
            canvas = total = 0;
            for (int y = frame.top() + 4; y < frame.bottom() - 4; y += 4)
                for (int x = frame.left() + 4; x < frame.right() - 4; x += 4, ++total)
                    canvas += near(pixelAt(image, x, y), c.canvas, 1);
            return canvas * 4 > total;
        });
        EXPECT_TRUE(settled) << canvas << " of " << total << " pixels of the frame show the canvas";
        test::saveScreenshot(render(*view), ("output-window-canvas-" + std::string(toString(c.mode))).c_str());
    }
}

// A 1920 x 1080 display, so the window's numbers are the layout's own.
class OutputWindowCameraTest : public OutputWindowViewTest {
  protected:
    OutputWindowCameraTest() {
        core.platform.display(1, Rect{0, 0, 1920, 1080}, 1, "Main");
        core.cameraService->addDevice(CameraDevice{"cam-1", "Front Camera"});
    }
    void enableCamera(CameraOverlayConfiguration overlay) {
        overlay.isEnabled = true;
        overlay.cameraDeviceID = "cam-1";
        core.mainViewModel->cameraOverlay().set(overlay);
        step();
    }
    // Call after enableCamera(): back() needs at least one session in the list.
    FakeCameraSession& session() { return *core.cameraService->sessions().back(); }
};

TEST_F(OutputWindowCameraTest, OverlaySitsAtItsPlaceWithItsMask) {
    launch();
    ASSERT_EQ(core.outputViewModel->outputCanvasSize(), (Size{1920, 1080}));
    EXPECT_EQ(view->cameraOverlayView(), nullptr);
    enableCamera({});
    ASSERT_NE(view->cameraOverlayView(), nullptr);
    // Centre (1165.2, 635.2), diameter 129.6.
    EXPECT_EQ(view->cameraOverlayView()->previewGeometry(), QRect(1100, 570, 130, 130));
    session().deliverFrame(FakeCameraSession::patternedFrame(1280, 720, 3));
    settle(core.loop);
    const QImage image = render(*view);
    test::saveScreenshot(image, "output-window-camera");
    const QColor bar = pixelAt(image, 1165, 635);
    EXPECT_FALSE(near(bar, Qt::black, 8));              // the camera inside the circle
    // This point is about 86 pixels from the centre, beyond the radius of 64.8 but still inside
    // the square.
    EXPECT_TRUE(near(pixelAt(image, 1104, 574), Qt::black, 8));  // the square's corner is cut away

    // Panic Hide takes the overlay away on the next turn, before any capture update.
    core.mainViewModel->isPanicHidden().set(true);
    settle(core.loop);
    EXPECT_EQ(view->cameraOverlayView(), nullptr);
}

// 1e308 times a length of a few pixels overflows a double to infinity, and converting that to int
// is undefined in C++, so the scale must be limited before it becomes widget geometry.
TEST_F(OutputWindowCameraTest, HostileSizeScalesAreClampedBeforeTheyReachTheWidgets) {
    launch();
    struct Case {
        double sizeScale;
        bool shown;
        int side;
    };
    // The camera stays enabled between cases, so the later ones change an existing overlay, and
    // the last brings it back from hidden.
    for (const Case& c : std::vector<Case>{{1e308, true, 1280}, {-3, false, 0}, {0.5, true, 43}}) {
        SCOPED_TRACE(c.sizeScale);
        CameraOverlayConfiguration overlay;
        overlay.sizeScale = c.sizeScale;
        overlay.position = CameraPosition::center;
        enableCamera(overlay);
        // The widget exists even for the negative scale; it is hidden, and its side is then not
        // compared.
        ASSERT_NE(view->cameraOverlayView(), nullptr);
        EXPECT_EQ(view->cameraOverlayView()->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(view->cameraOverlayView()->previewGeometry().width(), c.side);
        }
    }
}

}  // namespace
}  // namespace qm
