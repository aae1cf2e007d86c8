/*
 * Opens the camera popover over a running session, with a camera service whose answers the tests
 * set, and checks what the controls show, what they write and whether a save follows. The shared
 * state is the overlay configuration in the model: configure() prepares it, clicks change it
 * through the popover, and overlay() reads it back. To look for a save, a test calls
 * forgetStateFile(), acts, calls advance(400) and then asks wasSaved(). A count of 0 from
 * captureServiceCalls() shows that an edit has not reached the capture service.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <gtest/gtest.h>

#include <thread>

#include "ControlDeck/CameraMarginSliders.h"
#include "ControlDeck/CameraPositionGrid.h"
#include "ControlDeck/CameraShapePicker.h"
#include "ControlDeck/Kit/ToggleSwitch.h"
#include "ControlDeck/SimpleCameraPopover.h"
#include "Ui/Popovers/RunningSessionFixture.h"
#include "ViewModels/MainViewModel.h"

namespace qm {
namespace {

using test::RunningSessionFixture;
using Status = CameraAuthorizationStatus;

const CameraDevice kCamA{"usb-Cam-A", "Cam A"};
const CameraDevice kCamB{"usb-Cam-B", "Cam B"};

class CameraPopoverTest : public ::testing::Test {
  protected:
    // Builds the popover on the fixture's own model and camera service, so both can be steered
    // while it is open. Two tests delete the returned popover to close it.
    SimpleCameraPopover* open() {
        auto port = std::make_shared<ServiceCameraAccessPort>(f.core.cameraService);
        return f.host(new SimpleCameraPopover(f.core.mainViewModel, port, f.core.settingsOpener));
    }
    // Edits a copy and sets it back in one go, so no observer sees a half-edited configuration.
    // Settling then lets an open popover catch up before the next check.
    void configure(const std::function<void(CameraOverlayConfiguration&)>& change) {
        auto c = f.model().cameraOverlay().get();
        change(c);
        f.model().cameraOverlay().set(c);
        f.settle();
    }
    const CameraOverlayConfiguration& overlay() { return f.model().cameraOverlay().get(); }
    static QStringList menuItems(QComboBox* menu) {
        QStringList items;
        for (int i = 0; i < menu->count(); ++i) items << menu->itemText(i);
        return items;
    }

    RunningSessionFixture f;
};

struct AccessCase {
    const char* name;
    Status status;
    bool userGrants;  // when asked
    std::vector<CameraDevice> cameras;
    bool enabled;
    std::optional<std::string> savedID;
    // Expected:
    bool notice;
    QStringList menu;
    // Row 0 is "None", so the first camera is 1. A saved camera that the menu does not list gives
    // -1, no row marked.
    int menuIndex;
    std::optional<std::string> storedID;
    // True just in the rows where opening the popover changes the stored camera.
    bool saved;
};

class CameraPopoverAccess : public CameraPopoverTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(CameraPopoverAccess, ChecksAccessWhenItAppearsAndChoosesTheFirstCameraOnlyWhenNoneIsChosen) {
    const AccessCase& c = GetParam();
    // The status, the answer and the devices must be in place before open(), since access is
    // checked when the popover appears.
    f.core.cameraService->setAuthorizationStatus(c.status);
    f.core.cameraService->setUserAnswer(c.userGrants);
    for (const auto& camera : c.cameras) f.core.cameraService->addDevice(camera);
    configure([&](CameraOverlayConfiguration& o) {
        o.isEnabled = c.enabled;
        o.cameraDeviceID = c.savedID;
    });
    // Lets any save caused by configure() happen first and then forgets it; otherwise it could
    // pass for one caused by the popover.
    f.advance(400);
    f.forgetStateFile();

    SimpleCameraPopover* popover = open();
    f.advance(400);
    EXPECT_EQ(popover->optionsSection()->isVisible(), c.enabled);
    // isHidden() reads the notice's own flag, whereas isVisible() would also depend on its parents
    // being shown.
    EXPECT_EQ(!popover->accessNotice()->isHidden(), c.notice);
    EXPECT_EQ(menuItems(popover->cameraMenu()), c.menu);
    EXPECT_EQ(popover->cameraMenu()->currentIndex(), c.menuIndex);
    EXPECT_EQ(overlay().cameraDeviceID, c.storedID);
    EXPECT_EQ(overlay().isEnabled, c.enabled);  // the discovery never switches the overlay
    EXPECT_EQ(f.wasSaved(), c.saved);
    EXPECT_EQ(f.captureServiceCalls(), 0u);
}

// The menu both when no camera is connected and when access is refused, even if a camera is there.
const QStringList kNoneOnly{"None"};
const QStringList kBoth{"None", "Cam A", "Cam B"};

// Two rows with the same menu show the difference between -1 and 0: when access is denied with Cam
// A saved, "None" is listed but not marked, and the saved ID stays; when it is restricted with
// nothing saved, "None" is marked. The name of each row ends up in the test's name, so names must
// be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraPopoverAccess,
    ::testing::Values(
        AccessCase{"OffStillChoosesAndSaves", Status::authorized, true, {kCamA, kCamB}, false, std::nullopt,
                   false, kBoth, 1, kCamA.uniqueID, true},
        AccessCase{"ChosenCameraStays", Status::authorized, true, {kCamA, kCamB}, true, kCamB.uniqueID, false, kBoth, 2,
                   kCamB.uniqueID, false},
        AccessCase{"StaleCameraMarksNothing", Status::authorized, true, {kCamA, kCamB}, true, "usb-Gone", false, kBoth,
                   -1, "usb-Gone", false},
        AccessCase{"NoCameraChoosesNothing", Status::authorized, true, {}, true, std::nullopt, false, kNoneOnly, 0,
                   std::nullopt, false},
        AccessCase{"DeniedShowsTheNoticeAndKeepsTheCamera", Status::denied, true, {kCamA}, true, kCamA.uniqueID, true,
                   kNoneOnly, -1, kCamA.uniqueID, false},
        AccessCase{"RestrictedIsDenied", Status::restricted, true, {kCamA}, true, std::nullopt, true, kNoneOnly, 0,
                   std::nullopt, false},
        AccessCase{"AskedAndGranted", Status::notDetermined, true, {kCamA}, true, std::nullopt, false,
                   QStringList{"None", "Cam A"}, 1, kCamA.uniqueID, true},
        AccessCase{"AskedAndRefused", Status::notDetermined, false, {kCamA}, true, std::nullopt, true, kNoneOnly, 0,
                   std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraPopoverTest, AGrantThatArrivesOnAnotherThreadAfterThePopoverClosedStillChoosesTheCamera) {
    f.core.cameraService->setAuthorizationStatus(Status::notDetermined);
    // Keeps the request open, so that the popover can be deleted before the answer comes.
    f.core.cameraService->setHoldsAccessAnswers(true);
    f.core.cameraService->addDevice(kCamA);
    SimpleCameraPopover* popover = open();
    ASSERT_EQ(f.core.cameraService->heldAccessRequests(), 1u);
    // From here on there is no widget to receive the answer, so choosing the camera must not
    // depend on the popover being alive.
    delete popover;
    f.settle();

    std::thread system([&] { f.core.cameraService->answerHeldAccessRequests(); });
    system.join();
    // Forgotten before settle() handles the answer, so a save seen afterwards stems from the
    // grant.
    f.forgetStateFile();
    f.settle();  // the answer reaches the main thread
    f.advance(400);
    EXPECT_EQ(overlay().cameraDeviceID, kCamA.uniqueID);
    EXPECT_TRUE(f.wasSaved());
}

TEST_F(CameraPopoverTest, NoneLastsUntilThePopoverNextOpensWithACamera) {
    f.core.cameraService->addDevice(kCamA);
    configure([](CameraOverlayConfiguration& o) { o.isEnabled = true; });
    SimpleCameraPopover* popover = open();
    // With nothing saved, opening has chosen Cam A by itself. Without that, picking "None" below
    // would change nothing and prove nothing.
    ASSERT_EQ(overlay().cameraDeviceID, kCamA.uniqueID);

    // Emits the signal by hand, because Qt sends activated() only for a user's choice and not for
    // setCurrentIndex().
    popover->cameraMenu()->activated(0);  // the user picks "None"
    f.settle();
    EXPECT_EQ(overlay().cameraDeviceID, std::nullopt);
    // Emitting the signal does not move the combo box, so index 0 shows that the menu has followed
    // the model.
    EXPECT_EQ(popover->cameraMenu()->currentIndex(), 0);
    delete popover;
    f.advance(400);
    f.forgetStateFile();

    // "None" is stored as an empty ID, the same as never having chosen, so a new popover picks the
    // first camera again.
    open();
    f.advance(400);
    EXPECT_EQ(overlay().cameraDeviceID, kCamA.uniqueID);
    EXPECT_TRUE(f.wasSaved());
}

// `rows` lists the titles in the order shown, the vertical edge before the horizontal one. `note`
// is set for the centre, which has no margin rows.
struct PositionCase {
    CameraPosition position;
    QStringList rows;
    bool note;
};

TEST_F(CameraPopoverTest, EachCellSelectsItsPositionAndShowsItsMarginRows) {
    configure([](CameraOverlayConfiguration& o) { o.isEnabled = true; });
    SimpleCameraPopover* popover = open();
    const std::vector<PositionCase> cases{
        {CameraPosition::topLeft, {"Top", "Left"}, false},     {CameraPosition::top, {"Top"}, false},
        {CameraPosition::topRight, {"Top", "Right"}, false},   {CameraPosition::left, {"Left"}, false},
        {CameraPosition::center, {}, true},                    {CameraPosition::right, {"Right"}, false},
        {CameraPosition::bottomLeft, {"Bottom", "Left"}, false}, {CameraPosition::bottom, {"Bottom"}, false},
        {CameraPosition::bottomRight, {"Bottom", "Right"}, false},
    };
    // All cells are clicked in the same popover, so each round also checks that the former rows
    // have gone: from topRight to left, "Top" and "Right" must give way to "Left".
    for (const auto& c : cases) {
        test::click(popover->positionGrid()->cell(c.position));
        f.settle();
        EXPECT_EQ(overlay().position, c.position) << toString(c.position);
        EXPECT_EQ(popover->positionGrid()->selectedPosition(), c.position);
        EXPECT_EQ(popover->marginSliders()->shownRowTitles(), c.rows) << toString(c.position);
        EXPECT_EQ(popover->marginSliders()->showsCenterNote(), c.note) << toString(c.position);
    }
    EXPECT_EQ(f.captureServiceCalls(), 0u);
}

TEST_F(CameraPopoverTest, ClickingTheChosenCellOrShapeWritesAgainAndSaves) {
    configure([](CameraOverlayConfiguration& o) {
        o.isEnabled = true;
        o.position = CameraPosition::left;
        o.shape = CameraShape::square;
    });
    SimpleCameraPopover* popover = open();
    int published = 0;
    Subscription s = f.model().cameraOverlay().subscribe([&](const CameraOverlayConfiguration&) { ++published; });
    f.advance(400);
    // Counting starts here, which leaves out any call made on subscribing or by work still pending
    // from the opening.
    published = 0;
    f.forgetStateFile();

    test::click(popover->positionGrid()->cell(CameraPosition::left));
    test::click(popover->shapePicker()->tile(CameraShape::square));
    f.advance(400);
    // Two clicks must publish twice although neither changes a value, so a write may not be
    // dropped for being equal to the current one.
    EXPECT_EQ(published, 2);
    EXPECT_TRUE(f.wasSaved());
    EXPECT_EQ(overlay().position, CameraPosition::left);
    EXPECT_EQ(overlay().shape, CameraShape::square);
    EXPECT_EQ(f.captureServiceCalls(), 0u);
}

TEST_F(CameraPopoverTest, SizeAndMarginLabelsCutTowardZero) {
    configure([](CameraOverlayConfiguration& o) {
        o.isEnabled = true;
        o.position = CameraPosition::topLeft;
    });
    SimpleCameraPopover* popover = open();
    struct LabelCase {
        double size;
        double top;
        const char* sizeText;
        const char* topText;
    };
    // The margins tell cutting from rounding: 12.9 gives 12px and 119.99 gives 119px, where
    // rounding would give 13px and 120px.
    for (const LabelCase& c : std::vector<LabelCase>{{0.5, 50, "Size (50%)", "50px"},
                                                     {1.5, 12.9, "Size (150%)", "12px"},
                                                     {2.0, 0, "Size (200%)", "0px"},
                                                     {1.234, 119.99, "Size (123%)", "119px"}}) {
        configure([&](CameraOverlayConfiguration& o) {
            o.sizeScale = c.size;
            o.marginTop = c.top;
        });
        EXPECT_EQ(popover->sizeCaption(), QString::fromUtf8(c.sizeText));
        EXPECT_EQ(popover->marginSliders()->valueText(CameraMarginEdge::top), QString::fromUtf8(c.topText));
    }
    // Values only a state file brings still render.
    configure([](CameraOverlayConfiguration& o) {
        o.sizeScale = std::numeric_limits<double>::quiet_NaN();
        o.marginTop = std::numeric_limits<double>::infinity();
    });
    // Neither NaN nor infinity has an integer value, and converting one to an integer type is
    // undefined in C++, so a dash takes the number's place and the unit stays.
    EXPECT_EQ(popover->sizeCaption(), QStringLiteral("Size (–%)"));
    EXPECT_EQ(popover->marginSliders()->valueText(CameraMarginEdge::top), QStringLiteral("–px"));
}

TEST_F(CameraPopoverTest, EveryControlWritesItsOneFieldAndSchedulesASaveButNoCaptureUpdate) {
    f.core.cameraService->addDevice(kCamA);
    f.core.cameraService->addDevice(kCamB);
    SimpleCameraPopover* popover = open();
    // Opening with no saved camera chooses one and saves it; that save has to pass before the
    // first step looks for its own.
    f.advance(400);

    struct Step {
        const char* name;
        std::function<void()> act;
        // Looks just at the field the step should have written. The checks after the loop show
        // that earlier writes survive later ones.
        std::function<bool(const CameraOverlayConfiguration&)> holds;
    };
    // The order matters: the first step switches the overlay on and the last clicks the same
    // switch to turn it off. Menu row 2 is Cam B, after "None" and Cam A. The size slider counts
    // in tenths, and the comparison is exact: 7 / 10.0 equals 0.7 as a double, while 7 * 0.1 does
    // not.
    const std::vector<Step> steps{
        {"switch on", [&] { test::click(popover->enableSwitch()); }, [](auto& o) { return o.isEnabled; }},
        {"camera B", [&] { popover->cameraMenu()->activated(2); },
         [](auto& o) { return o.cameraDeviceID == kCamB.uniqueID; }},
        {"mirror", [&] { popover->mirrorCheckBox()->click(); }, [](auto& o) { return o.isMirrored; }},
        {"size", [&] { popover->sizeSlider()->setValue(7); }, [](auto& o) { return o.sizeScale == 0.7; }},
        {"margin", [&] { popover->marginSliders()->slider(CameraMarginEdge::right)->setValue(33); },
         [](auto& o) { return o.marginRight == 33; }},
        {"shape", [&] { test::click(popover->shapePicker()->tile(CameraShape::roundedSquare)); },
         [](auto& o) { return o.shape == CameraShape::roundedSquare; }},
        {"switch off", [&] { test::click(popover->enableSwitch()); }, [](auto& o) { return !o.isEnabled; }},
    };
    for (const auto& step : steps) {
        f.forgetStateFile();
        step.act();
        f.advance(400);
        EXPECT_TRUE(step.holds(overlay())) << step.name;
        EXPECT_TRUE(f.wasSaved()) << step.name;
    }
    // Switching the overlay off hides the options but must keep the camera and the mirroring
    // chosen while it was on.
    EXPECT_FALSE(popover->optionsSection()->isVisible());
    // The settings written last all stand together.
    EXPECT_EQ(overlay().cameraDeviceID, kCamB.uniqueID);
    EXPECT_TRUE(overlay().isMirrored);
    EXPECT_EQ(f.captureServiceCalls(), 0u);
}

TEST_F(CameraPopoverTest, TheNoticeButtonAsksForTheCameraSettings) {
    f.core.cameraService->setAuthorizationStatus(Status::denied);
    configure([](CameraOverlayConfiguration& o) { o.isEnabled = true; });
    SimpleCameraPopover* popover = open();
    // Stops the test if the notice is missing, since a click on its button would then say nothing
    // about what a user can reach.
    ASSERT_TRUE(popover->accessNotice()->isVisible());
    test::click(popover->settingsButton());
    // Compares the whole list, so a click that asked twice would fail too.
    EXPECT_EQ(f.core.settingsOpener->openedAddresses(),
              std::vector<std::string>{"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"});
}

}  // namespace
}  // namespace qm
