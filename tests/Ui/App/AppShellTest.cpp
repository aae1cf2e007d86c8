/*
 * Tests the application shell over fakes: how the environment is composed, reopening and quitting,
 * the command menu, and what the control window opens and how tall it wants to be. Some tests pass
 * the fixture's fakes through platformOf into an AppEnvironment; others call compose and put a
 * menu or view on the fixture's own view model. AppLifecycleController keeps static state, which
 * the test class resets around each test. Delays such as the pause before a save are passed with
 * advance.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "App/AppEnvironment.h"
#include "App/AppLifecycleController.h"
#include "App/CommandMenu.h"
#include "Platform/Fake/FakeManagedWindow.h"
#include "Platform/Fake/FakeMouse.h"
#include "Support/CoreFixture.h"
#include "Windows/MainControlView.h"

namespace qm::test {
namespace {

// The platform of a CoreFixture, as the composition root takes it. The fixture keeps owning it.
AppPlatform platformOf(CoreFixture& core) {
    AppPlatform p;
    // A plain pointer into the fixture, so the fixture must outlive whatever is built from this
    // platform.
    p.loop = &core.loop;
    p.displays = core.screens;
    p.windowScreens = core.screens;
    p.captureService = core.captureService;
    p.permissionProbe = core.permissionProbe;
    // The fixture holds this one by value. Sharing ownership with an empty pointer gives a
    // shared_ptr that points to it but never deletes it.
    p.applicationEvents = std::shared_ptr<ApplicationEvents>(std::shared_ptr<void>(), &core.applicationEvents);
    p.activator = core.activator;
    p.settingsOpener = core.settingsOpener;
    p.cameraService = core.cameraService;
    p.imageLoader = core.imageLoader;
    p.fileSystem = core.fileSystem;
    p.wallClock = core.wallClock;
    p.collator = core.collator;
    // Made new here rather than taken from the fixture, so a test cannot reach this mouse through
    // `core`.
    p.mouse = std::make_shared<FakeMouse>();
    p.permissionQueue = core.permissionQueue;
    p.sampleQueue = core.sampleQueue;
    p.cameraQueue = core.cameraQueue;
    p.selfProcessID = CoreFixture::kSelfProcessID;
    p.selfBundleIdentifier = CoreFixture::kSelfBundleIdentifier;
    return p;
}

// The flag and the registry pointer are static and would carry over from one test to the next, so
// they are reset before and after. A test that needs a composed core does that itself, as some
// build an AppEnvironment instead.
class AppShellTest : public ::testing::Test {
  protected:
    AppShellTest() {
        AppLifecycleController::isTerminating = false;
        AppLifecycleController::sharedWindowRegistry.reset();
        core.addSampleDesktop();
    }
    ~AppShellTest() override {
        AppLifecycleController::isTerminating = false;
        AppLifecycleController::sharedWindowRegistry.reset();
    }
    CoreFixture core;
};

// Compares pointers to show that the view models, the static registry pointer and the environment
// share the same objects, then lets time pass to show that composing alone starts no capture.
TEST_F(AppShellTest, TheEnvironmentComposesTheCoreOnceInOrderAndStartsNothing) {
    PersistedAppState saved;
    saved.isAlwaysOnTop = false;
    // The file has to be there before the environment is made, since the saved value is expected
    // right after construction.
    core.writeStateFile(CoreFixture::stateJson(saved));
    AppEnvironment env(platformOf(core));

    EXPECT_EQ(AppLifecycleController::sharedWindowRegistry.lock(), env.windowRegistry);
    EXPECT_EQ(env.mainViewModel->windowRegistry(), env.windowRegistry);
    EXPECT_EQ(env.outputViewModel->windowRegistry(), env.windowRegistry);
    EXPECT_EQ(env.outputViewModel->renderer(), env.outputRenderer);
    EXPECT_EQ(env.outputViewModel->cameraSessionManager(), env.cameraSessionManager);
    // The permission was checked, without asking, before the main view model copied it.
    EXPECT_EQ(core.permissionProbe->preflightCount(), 1);
    EXPECT_EQ(core.permissionProbe->requestCount(), 0);
    EXPECT_EQ(env.mainViewModel->permissionState().get(), ScreenRecordingPermissionState::granted);
    EXPECT_FALSE(env.mainViewModel->isAlwaysOnTop().get()) << "the state file is read at creation";

    // Five seconds on the fixture's loop would bring out a start that had merely been delayed.
    core.advance(5000);
    EXPECT_EQ(core.captureService->calls().count(FakeCaptureCall::getShareableContent), 0u);
    EXPECT_EQ(core.captureService->streamsMade(), 0);
    EXPECT_FALSE(env.mainViewModel->hasStarted().get());
}

// Reopening succeeds when a registry exists and has a control window on record. Success means
// three things together: the answer is true, the window becomes visible and the application is
// activated once.
TEST_F(AppShellTest, ReopenShowsTheRecordedControlWindowOnly) {
    struct Case {
        const char* name;
        bool hasEnvironment;
        bool registersControl;
        bool closesIt;
        bool answer;
    };
    // Rows that register a control window must also have an environment, because the registry used
    // below belongs to it.
    const Case cases[] = {
        {"no registry", false, false, false, false},
        {"no control window recorded", true, false, false, false},
        {"recorded and hidden", true, true, false, true},
        {"closed: no record any more", true, true, true, false},
    };
    for (const auto& c : cases) {
        CoreFixture fixture;
        // The cases share one test, so the static pointer is cleared here as well as in the test
        // class.
        AppLifecycleController::sharedWindowRegistry.reset();
        // Declared after the fixture so that it is destroyed first, while the fakes it uses still
        // exist.
        std::unique_ptr<AppEnvironment> env;
        if (c.hasEnvironment) env = std::make_unique<AppEnvironment>(platformOf(fixture));
        auto control = std::make_shared<FakeManagedWindow>(5, "control");
        // Starts hidden, so that being visible at the end can be put down to the reopen.
        control->setVisible(false);
        if (c.registersControl) {
            env->windowRegistry->registerWindow(control, ManagedWindowKind::simpleControl);
            env->windowRegistry->hide(ManagedWindowKind::simpleControl);
            if (c.closesIt) control->close();
            // Runs what registering, hiding or closing left on the loop before the reopen is asked
            // for.
            fixture.pump();
        }
        // Only the difference counts, so activations from the setup above don't matter.
        const int activations = fixture.activator->activationCount();
        EXPECT_EQ(AppLifecycleController::applicationShouldHandleReopen(), c.answer) << c.name;
        EXPECT_EQ(control->isVisible(), c.answer) << c.name;
        EXPECT_EQ(fixture.activator->activationCount() - activations, c.answer ? 1 : 0) << c.name;
    }
    EXPECT_FALSE(AppLifecycleController::applicationShouldTerminateAfterLastWindowClosed());
}

// The save step records whether the terminating flag was already set when it ran, so the one list
// of steps proves both the flag and the order of save and quit.
TEST_F(AppShellTest, QuittingSetsTheFlagFirstThenWritesThePendingSaveThenQuits) {
    AppEnvironment env(platformOf(core));
    std::vector<std::string> steps;
    AppLifecycleController lifecycle({core.activator,
                                      [&] {
                                          // Read inside the callback: looking at the flag after
                                          // terminate could not tell whether it was set before the
                                          // save.
                                          steps.push_back(AppLifecycleController::isTerminating ? "save:terminating"
                                                                                                : "save");
                                          env.mainViewModel->savePendingStateNow();
                                      },
                                      [&] { steps.push_back("quit"); }});
    // A change 100 ms before quitting: its save is still in its 300 ms pause.
    env.mainViewModel->isAlwaysOnTop() = false;
    env.mainViewModel->schedulePersistence();
    core.advance(100);
    // No file yet at 100 of 300 ms. The file found after terminate was therefore written by the
    // quit, not by the timer.
    ASSERT_FALSE(core.readStateFile().has_value());
    lifecycle.terminate();
    EXPECT_EQ(steps, (std::vector<std::string>{"save:terminating", "quit"}));
    ASSERT_TRUE(core.readStateFile().has_value());
    EXPECT_EQ(core.readStateFile()->at("isAlwaysOnTop"), false);
}

// Separators become "-", so one comparison checks titles, order and grouping.
std::vector<std::string> menuTitles(const QMenu& menu) {
    std::vector<std::string> titles;
    for (QAction* action : menu.actions()) titles.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return titles;
}

// Null when no title matches, so callers have to check before they trigger it.
QAction* actionTitled(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    return nullptr;
}

// Covers the menu's contents, its shortcuts and the panic toggle, whose title follows the state.
// The saved bytes are compared before and after to show that the toggle leaves the file alone.
TEST_F(AppShellTest, TheCommandMenuListsPanicHideAndTheBuiltInPresetsWithTitlesOfTheMoment) {
    core.compose();
    ASSERT_TRUE(core.mainViewModel->createCustomPreset("Mine").has_value());
    // Lets the save of the new preset finish. Otherwise it would land later and change the bytes
    // that are compared at the end.
    core.advance(300);
    const auto savedBefore = core.stateFileBytes();
    ASSERT_TRUE(savedBefore.has_value());
    int quits = 0;
    CommandMenu menu(core.mainViewModel, [&] { ++quits; });
    // Qt emits this just before a menu opens. Sending it by hand brings the titles up to date
    // without showing a menu.
    emit menu.menu()->aboutToShow();
    EXPECT_EQ(menuTitles(*menu.menu()),
              (std::vector<std::string>{"Panic Hide Output", "-", "Load Presentation Preset", "Load Meeting Preset",
                                        "-", "Quit Quillomere"}))
        << "custom presets are never listed";
    EXPECT_EQ(menu.panicHideAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+H")));
    EXPECT_EQ(menu.quitAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    menu.panicHideAction()->trigger();
    EXPECT_TRUE(core.mainViewModel->isPanicHidden().get());
    emit menu.menu()->aboutToShow();
    EXPECT_EQ(menuTitles(*menu.menu()).front(), "Resume Quillomere Output");
    // The same action switches back: the first trigger hid the output and this one resumes it.
    menu.panicHideAction()->trigger();
    EXPECT_FALSE(core.mainViewModel->isPanicHidden().get());
    // Well past the 300 ms pause, so a save caused by either trigger would have reached the file
    // by now.
    core.advance(1000);
    EXPECT_EQ(core.stateFileBytes(), savedBefore) << "Panic Hide is never saved";

    menu.quitAction()->trigger();
    EXPECT_EQ(quits, 1);
}

// Checks both effects of a preset chosen in the menu: it becomes active at once, and its policy is
// in the state file after the save pause.
TEST_F(AppShellTest, LoadingAPresetFromTheMenuAppliesAndSavesIt) {
    core.compose();
    // No quit handler is given, as this test does not trigger the quit action.
    CommandMenu menu(core.mainViewModel, nullptr);
    emit menu.menu()->aboutToShow();
    // Index 1 is the second built-in preset, the one the menu lists as Meeting.
    const auto meeting = core.mainViewModel->builtInPresets().at(1);
    QAction* load = actionTitled(*menu.menu(), QStringLiteral("Load Meeting Preset"));
    ASSERT_NE(load, nullptr);
    load->trigger();
    EXPECT_EQ(core.mainViewModel->activePresetID().get(), meeting.id);
    core.advance(300);
    ASSERT_TRUE(core.readStateFile().has_value());
    EXPECT_EQ(core.readStateFile()->at("policy"), nlohmann::json(meeting.policy));
}

// The launch step has to start the session, ask for the control window and then the output window,
// and leave the output docked. A second call must do none of the opening again.
TEST_F(AppShellTest, TheControlRootStartsTheSessionOpensAndDocksTheOutputWindowOnce) {
    core.compose();
    WindowConfigurationCoordinator::Platform platform;
    platform.loop = &core.loop;
    platform.screens = core.screens;
    std::vector<ManagedWindowKind> opened;
    auto output = std::make_shared<FakeManagedWindow>(9, "output");
    // Plays the part of the code that opens windows. The output window is registered and shown
    // within the call, so it is on record when the launch step goes on; a control window request
    // is just noted.
    MainControlView root(core.mainViewModel, platform, [&](ManagedWindowKind kind) {
        opened.push_back(kind);
        if (kind == ManagedWindowKind::output) {
            core.windowRegistry->registerWindow(output, ManagedWindowKind::output);
            core.windowRegistry->show(ManagedWindowKind::output, false);
        }
    });
    root.prepareLaunchWindows();
    EXPECT_TRUE(core.mainViewModel->hasStarted().get());
    EXPECT_EQ(opened, (std::vector<ManagedWindowKind>{ManagedWindowKind::simpleControl, ManagedWindowKind::output}));
    // The callback shows the window but does not dock it, so the docked state comes from the
    // launch step.
    EXPECT_EQ(core.windowRegistry->outputPresentation().get(), OutputWindowPresentation::docked);
    root.prepareLaunchWindows();
    EXPECT_EQ(opened.size(), 2u) << "the launch task runs once";
}

// Each of the three troubles makes the deck show its notice, and the control window then asks for
// 290 instead of 170.
TEST_F(AppShellTest, TheControlWindowIsTallWhileTheDeckShowsItsNotice) {
    struct Case {
        const char* name;
        bool permission;
        std::optional<Error> discoveryError;
        bool startFails;
        double height;
    };
    // Each later row differs from the first in one condition, so a failing row names the trouble
    // that was missed.
    const Case cases[] = {
        {"all well", true, std::nullopt, false, 170},
        {"permission missing", false, std::nullopt, false, 290},
        {"discovery error", true, Error{"Display server went away"}, false, 290},
        {"stream failed", true, std::nullopt, true, 290},
    };
    for (const auto& c : cases) {
        CoreFixture fixture;
        fixture.addSampleDesktop();
        // The fakes are set before compose, so the missing permission or the errors are in place
        // when the core is made and the session starts.
        fixture.permissionProbe->setGranted(c.permission);
        if (c.discoveryError)
            fixture.captureService->calls().setDefault(FakeCaptureCall::getShareableContent,
                                                       FakeCallOutcome{Milliseconds{0}, c.discoveryError, false});
        if (c.startFails)
            fixture.captureService->calls().setDefault(FakeCaptureCall::startCapture,
                                                       FakeCallOutcome{Milliseconds{0}, Error{"no stream"}, false});
        fixture.compose();
        // Something to share, so that a stream is started.
        auto policy = fixture.mainViewModel->policy().get();
        // The policy is copied, changed and assigned back as a whole, which sets the observable
        // value once. Without an allowed application no stream would start, and the "stream
        // failed" row would have nothing to fail.
        policy.allowList.applications.insert(CoreFixture::editor());
        fixture.mainViewModel->policy() = policy;
        WindowConfigurationCoordinator::Platform platform;
        platform.loop = &fixture.loop;
        platform.screens = fixture.screens;
        // No window opener is given, since the test reads the preferred height alone.
        MainControlView root(fixture.mainViewModel, platform, nullptr);
        root.prepareLaunchWindows();
        // The fake failures come without delay, but the loop has to run for them to reach the
        // view's inputs.
        fixture.advance(500);
        EXPECT_EQ(root.currentInputs().preferredSimpleWindowHeight, c.height) << c.name;
    }
}

}  // namespace
}  // namespace qm::test
