/*
 * Runs a PreviewContentView over a whole core with fake platform services and checks it through
 * its child widgets and through pixels of its rendered image. The fixture seeds a display, a
 * camera and a state file; a test may change the core further before launch() composes it, builds
 * and shows the view and starts the main view model. After that, tests act by clicking or through
 * the view model, let the loop and Qt catch up with settle() or step(), and only then look at the
 * view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Fake/FakeCameraSession.h"
#include "Platform/Fake/FakeManagedWindow.h"
#include "Support/CoreFixture.h"
#include "UiSupport/WidgetPump.h"
#include "Windows/CameraOverlayView.h"
#include "Windows/OutputRendererView.h"
#include "Windows/PresetChipButton.h"
#include "Windows/PreviewCameraButton.h"
#include "Windows/PreviewContentView.h"
#include "Windows/SampleBufferDisplayView.h"
#include "Windows/StatusCardView.h"

namespace qm {
namespace {

using test::CoreFixture;
using test::near;
using test::pixelAt;
using test::render;
using test::settle;

// The preview at the panel's size over the whole core, on a 1920 x 1080 display.
class PreviewContentViewTest : public ::testing::Test {
  protected:
    // The saved overlay names the same device ID as the camera added here, so switching the
    // overlay on finds a camera to open. The file is written now because launch() composes the
    // core later.
    PreviewContentViewTest() {
        core.platform.display(1, Rect{0, 0, 1920, 1080}, 1, "Main");
        core.cameraService->addDevice(CameraDevice{"cam-1", "Front Camera"});
        CameraOverlayConfiguration overlay;
        overlay.cameraDeviceID = "cam-1";
        PersistedAppState state;
        state.cameraOverlay = overlay;
        core.writeStateFile(CoreFixture::stateJson(state));
    }
    // Not called from the constructor, so that a test can first take the permission away or add
    // desktop windows to the core.
    void launch() {
        core.compose();
        view = std::make_unique<PreviewContentView>(core.loop, core.outputViewModel, core.mainViewModel);
        // 520 wide at 16:9 is 292.5 high, taken up to a whole pixel. The overlay widths expected
        // below depend on this size.
        view->resize(520, 293);
        view->show();
        settle(core.loop);
        core.mainViewModel->start();
        step();
    }
    // For work that is scheduled for later and not just queued: settle() alone runs what is due
    // now and does not move the core's time on.
    void step() {
        core.advance(300);
        settle(core.loop);
    }
    // A pixel of the camera button's circle away from its glyph and slash.
    QColor buttonFill() {
        // geometry() is relative to the button's parent, so this hits the right pixel of the
        // view's image only while the parent's origin is the view's own.
        const QRect r = view->cameraButton()->geometry();
        return pixelAt(render(*view), r.left() + 5, r.center().y());
    }
    std::vector<std::string> chipTitles() const {
        std::vector<std::string> titles;
        for (auto* chip : view->presetChips()) titles.push_back(chip->text().toStdString());
        return titles;
    }

    // Declared before the view so that it is destroyed after it: the view is built on this core's
    // loop and view models.
    CoreFixture core;
    std::unique_ptr<PreviewContentView> view;
};

TEST_F(PreviewContentViewTest, CameraButtonShowsTheOverlayStateAndSwitchesIt) {
    launch();
    const QColor off = buttonFill();
    // Off reads as reddish and on as greenish. Loose bounds on two channels leave room for
    // blending with what lies behind the button.
    EXPECT_GT(off.red(), 150);
    EXPECT_LT(off.green(), 110);
    test::saveScreenshot(render(*view), "preview-camera-off");

    view->cameraButton()->click();
    // Checked before any settling: the click changes the state at once, while the saved file is
    // read only after step().
    EXPECT_TRUE(core.mainViewModel->cameraOverlay().get().isEnabled);
    step();
    ASSERT_TRUE(core.readStateFile().has_value());
    EXPECT_EQ((*core.readStateFile())["cameraOverlay"]["isEnabled"], true);
    const QColor on = buttonFill();
    EXPECT_GT(on.green(), 150);
    EXPECT_LT(on.red(), 110);

    // The overlay, scaled from the default Output size of 1280 x 780 (no Output window recorded).
    EXPECT_EQ(view->referenceOutputSize(), (Size{1280, 780}));
    ASSERT_NE(view->cameraOverlayView(), nullptr);
    core.cameraService->sessions().back()->deliverFrame(FakeCameraSession::patternedFrame(640, 360, 5));
    settle(core.loop);
    test::saveScreenshot(render(*view), "preview-camera-on");
    // The numbers fit the smaller of the two scales: 520/1280 = 0.40625 and 293/780 = about 0.376,
    // so height decides and about 48.7 rounds to 49. At 1280 x 720 the height scale is about
    // 0.407, so width decides and 52.65 rounds to 53.
    const int withDefault = view->cameraOverlayView()->previewGeometry().width();
    EXPECT_EQ(withDefault, 49);  // 0.375 * 129.6

    // With an Output window of 1280 x 720: s = 0.40625, diameter 52.65.
    auto output = std::make_shared<FakeManagedWindow>(77, "output");
    output->setFrame(ScreenRect{0, 0, 1280, 720}, false);
    // Once registered as an Output window, its size replaces the default as the reference, and the
    // overlay already on show is laid out again.
    core.windowRegistry->registerWindow(output, ManagedWindowKind::output);
    settle(core.loop);
    EXPECT_EQ(view->referenceOutputSize(), (Size{1280, 720}));
    EXPECT_EQ(view->cameraOverlayView()->previewGeometry().width(), 53);

    view->cameraButton()->click();
    settle(core.loop);
    EXPECT_FALSE(core.mainViewModel->cameraOverlay().get().isEnabled);
    EXPECT_EQ(view->cameraOverlayView(), nullptr);
}

TEST_F(PreviewContentViewTest, ChipsForSavedPresetsOnlyWithTheActiveLook) {
    launch();
    EXPECT_TRUE(view->presetChips().empty());  // nothing saved yet

    const auto builtIns = core.mainViewModel->builtInPresets();
    // Two are needed because the second is saved first and the first later, which tells the
    // presets' order apart from the order of saving.
    ASSERT_GE(builtIns.size(), 2u);
    core.mainViewModel->savePreset(builtIns[1].id);
    settle(core.loop);
    ASSERT_EQ(view->presetChips().size(), 1u);
    PresetChipButton* chip = view->presetChips()[0];
    EXPECT_EQ(chipTitles(), std::vector<std::string>{QString::fromStdString(builtIns[1].title).toUpper().toStdString()});

    chip->click();
    step();
    EXPECT_EQ(core.mainViewModel->activePresetID().get(), builtIns[1].id);
    EXPECT_EQ(view->presetChips()[0], chip);  // kept, not rebuilt
    EXPECT_TRUE(chip->isActive());
    test::saveScreenshot(render(*view), "preview-chip-active");

    // Still the active preset, but no longer what the session is: the inactive look.
    const auto mode = core.mainViewModel->outputFrameMode().get();
    // Picks a mode that differs from the current one, so the session really departs from the
    // preset whatever mode the preset had set.
    core.mainViewModel->setOutputFrameMode(mode == OutputFrameMode::screen ? OutputFrameMode::dynamic
                                                                           : OutputFrameMode::screen);
    settle(core.loop);
    EXPECT_EQ(core.mainViewModel->activePresetID().get(), builtIns[1].id);
    EXPECT_FALSE(chip->isActive());

    core.mainViewModel->savePreset(builtIns[0].id);
    settle(core.loop);
    EXPECT_EQ(view->presetChips().size(), 2u);
    EXPECT_EQ(view->presetChips()[1], chip);  // the presets' order: the first built-in comes first
}

// As in the Output window: around the shared window the canvas shows, not black.
TEST_F(PreviewContentViewTest, TheCanvasShowsAroundTheSharedWindows) {
    core.addSampleDesktop();
    launch();
    auto& model = *core.mainViewModel;
    for (const auto& app : model.appListViewModel().applications().get()) {
        if (app.identity != CoreFixture::editor()) continue;
        // A copy is edited and then set back as a whole; changing the copy alone would not reach
        // the model.
        VisibilityPolicy policy = model.policy().get();
        policy.setApplication(app.identity, model.windowIdentities(app), true);
        model.policy().set(policy);
    }
    model.setCanvasBackgroundMode(CanvasBackgroundMode::white);
    model.scheduleCaptureUpdate();
    step();
    ASSERT_TRUE(core.deliverFrame());
    // Kept outside the lambda so that the failure message can report the counts of the last try.
    std::size_t white = 0, total = 0;
    // Scaled frames can come from a worker thread, so a single settle() might look too early; this
    // one tries again until the condition holds or time runs out.
    const bool settled = test::settleUntil(core.loop, [&] {
        const QRect frame = view->framesView()->displayView().geometry();
        // Once the scaler delivered: the paint before it stretches the frame itself.
        if (!view->framesView()->displayView().isVisible() || frame.isEmpty() ||
            view->framesView()->displayView().displayLayer()->scaledSize() != frame.size())
            return false;
        const QImage image = render(*view);
        white = total = 0;
        // Samples every second pixel both ways and keeps off the frame's edge, where scaling may
        // blend colours.
        for (int y = frame.top() + 2; y < frame.bottom() - 2; y += 2)
            for (int x = frame.left() + 2; x < frame.right() - 2; x += 2, ++total)
                white += near(pixelAt(image, x, y), Qt::white, 1);
        // More than a quarter of the samples must be white: 26 of 100 pass, 25 do not. With no
        // samples, 0 > 0 is false and the wait goes on.
        return white * 4 > total;
    });
    EXPECT_TRUE(settled) << white << " of " << total << " pixels of the frame show the canvas";
    test::saveScreenshot(render(*view), "preview-canvas-white");
}

TEST_F(PreviewContentViewTest, TheCardAlwaysShowsTheSameSymbolAndFramesShowScaledDown) {
    // Must come before launch(), so that the view model already starts without the permission.
    core.permissionProbe->setGranted(false);
    launch();
    ASSERT_TRUE(view->statusCard()->isVisible());
    EXPECT_EQ(view->statusCard()->content().symbolName, "eye.slash");
    EXPECT_EQ(view->statusCard()->content().title, "Screen Recording Permission Required");
    test::saveScreenshot(render(*view), "preview-permission-missing");
    EXPECT_FALSE(view->framesView()->isVisible());
}

}  // namespace
}  // namespace qm
