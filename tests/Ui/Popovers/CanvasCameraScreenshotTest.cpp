/*
 * Hosts the canvas popover and the camera popover in the light and dark palettes and saves a grab
 * of the window for each, six pictures in all. Each picture builds its own session, so settings
 * made for one can't show up in the next. The checks cover only a minimum height and a successful
 * save; how a picture looks is not compared with anything.
 */
#include <QImage>
#include <gtest/gtest.h>

#include "ControlDeck/SimpleCameraPopover.h"
#include "ControlDeck/SimpleCanvasPopover.h"
#include "Ui/Popovers/RunningSessionFixture.h"
#include "ViewModels/MainViewModel.h"

namespace qm {
namespace {

// Pictures for a person to look at: both popovers in light and dark, each with its optional parts shown.
TEST(CanvasCameraScreenshotTest, BothPopoversInLightAndDark) {
    for (bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        {
            test::RunningSessionFixture f(dark);
            f.model().setCanvasBackgroundMode(CanvasBackgroundMode::customImage);
            auto* popover = f.host(new SimpleCanvasPopover(f.core.mainViewModel, nullptr));
            f.settle();
            const QImage shot = f.window->grab().toImage();
            // The window takes its height from its content, so a popover that lost its sections
            // would fall under this bound.
            EXPECT_GT(shot.height(), 300);
            EXPECT_TRUE(shot.save(test::screenshotPath(QStringLiteral("canvas-popover-") + theme)));
            (void)popover;
        }
        for (bool denied : {false, true}) {
            test::RunningSessionFixture f(dark);
            f.core.cameraService->addDevice({"usb-Desk_Camera-video-index0", "Desk Camera"});
            if (denied) f.core.cameraService->setAuthorizationStatus(CameraAuthorizationStatus::denied);
            // This is a copy: the edits reach the popover only through the set below, as one
            // change.
            auto c = f.model().cameraOverlay().get();
            c.isEnabled = true;
            c.position = denied ? CameraPosition::center : CameraPosition::bottomRight;
            f.model().cameraOverlay().set(c);
            auto port = std::make_shared<ServiceCameraAccessPort>(f.core.cameraService);
            f.host(new SimpleCameraPopover(f.core.mainViewModel, port, f.core.settingsOpener));
            f.settle();
            const QImage shot = f.window->grab().toImage();
            EXPECT_GT(shot.height(), 400);
            const QString name = QStringLiteral("camera-popover-%1%2").arg(denied ? "denied-" : "", theme);
            EXPECT_TRUE(shot.save(test::screenshotPath(name)));
        }
    }
}

}  // namespace
}  // namespace qm
