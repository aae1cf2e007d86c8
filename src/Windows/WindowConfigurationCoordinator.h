#pragma once

// WindowConfigurationCoordinator: configures one of the program's top-level windows for its kind,
// registers it, gives the control window its size and first presentation, turns close requests into
// hiding unless the program is terminating, and sizes, docks, centres and locks the Output window
// to its screen, following the user's moves. Written against ManagedWindow, Screens and Mouse only,
// so it runs on the fake platform in tests.
//
// The window side calls windowWillAppear(window) just before the window is first shown; whoever
// holds the inputs calls update(inputs) with their current values whenever one of them may have
// changed. A configuration runs only when the inputs differ from the last configured ones:
// registering publishes the registry, and a view watching the registry would otherwise configure,
// register and publish for ever.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/ApplicationActivator.h"
#include "Platform/ManagedWindow.h"
#include "Platform/Mouse.h"
#include "Platform/Screens.h"
#include "Runtime/RunLoop.h"
#include "Runtime/Subscription.h"
#include "Services/ManagedWindowKind.h"
#include "Services/OutputWindowPresentation.h"

namespace qm {

class WindowRegistry;

struct WindowConfigurationInputs {
    std::optional<Size> contentAspectRatio;
    std::uint64_t outputRecenterToken = 0;
    OutputWindowPresentation outputPresentation = OutputWindowPresentation::centered;
    bool isAlwaysOnTop = false;
    std::optional<double> preferredSimpleWindowHeight;
    bool operator==(const WindowConfigurationInputs&) const = default;
};

class WindowConfigurationCoordinator : public std::enable_shared_from_this<WindowConfigurationCoordinator> {
  public:
    static constexpr double kControlWidth = 520;
    static constexpr double kControlHeight = 170;
    static constexpr double kControlBottomOffset = 140;
    static constexpr Milliseconds kPreviewDelay{150};
    static constexpr Milliseconds kRecenterDelay{50};
    // After another client moved the docked Output window or resized it, it is placed and fitted
    // again this soon, at most this many times in a row while something keeps undoing it.
    static constexpr Milliseconds kReparkDelay{50};
    static constexpr int kMaxReparks = 3;

    struct Platform {
        RunLoop* loop = nullptr;
        std::shared_ptr<const Screens> screens;
        std::shared_ptr<Mouse> mouse;
        std::shared_ptr<ApplicationActivator> activator;
        // Whether the program is terminating: close requests then close.
        std::function<bool()> isTerminating;
    };

    static std::shared_ptr<WindowConfigurationCoordinator> create(ManagedWindowKind kind,
                                                                  std::shared_ptr<WindowRegistry> registry,
                                                                  Platform platform);
    ~WindowConfigurationCoordinator();
    WindowConfigurationCoordinator(const WindowConfigurationCoordinator&) = delete;
    WindowConfigurationCoordinator& operator=(const WindowConfigurationCoordinator&) = delete;

    // The window is about to be shown for the first time: the control window takes its initial
    // frame now, the Output window its fitted and placed one; configuring and registering follow
    // on a later turn.
    void windowWillAppear(const std::shared_ptr<ManagedWindow>& window);
    void update(const WindowConfigurationInputs& inputs);
    // How many configurations ran.
    int configurationCount() const { return configurationCount_; }

    // Window delegate answers.
    bool windowShouldClose();
    void windowWillMove();
    void windowDidMove();
    void windowDidChangeScreen();
    void windowDidResize();
    void handleManualOutputMoveMouseUp();
    // The screens changed (added, removed, resized): the control window is kept whole on its
    // screen and the Output window fitted and placed again.
    void screensDidChange();

    std::optional<std::uint32_t> lockedOutputScreenID() const { return lockedOutputScreenID_; }
    bool hasManualOutputScreenOverride() const { return hasManualOutputScreenOverride_; }
    bool isTrackingManualOutputMove() const { return isTrackingManualOutputMove_; }
    bool hasPerformedInitialPresentation() const { return hasPerformedInitialPresentation_; }

  private:
    WindowConfigurationCoordinator(ManagedWindowKind kind, std::shared_ptr<WindowRegistry> registry,
                                   Platform platform);
    void attachToWindow();
    void configureWindow(ManagedWindow& window);
    void becomeDelegate(const std::shared_ptr<ManagedWindow>& window);
    // Control window.
    double simpleHeight() const;
    ScreenRect simpleVisibleArea(const ManagedWindow& window) const;
    void applyInitialSimpleWindowFrame(ManagedWindow& window);
    void performInitialSimpleWindowPresentation(ManagedWindow& window);
    void applySimpleWindowSizeConstraints(ManagedWindow& window);
    void applyPreferredSimpleWindowHeight(ManagedWindow& window);
    // Output window.
    void lockOutputScreenIfNeeded(ManagedWindow& window);
    std::optional<ScreenInfo> resolveOutputTargetScreen(ManagedWindow& window);
    // True when it moved or resized the window.
    bool applyOutputWindowFrame(ManagedWindow& window, bool force);
    void scheduleRepark();
    void repark();
    void keepControlWindowOnItsScreen(ManagedWindow& window);
    void lockToWindowScreen(ManagedWindow& window);
    bool isUserDraggingWindow() const;
    void scheduleManualScreenRecenter();
    void performManualScreenRecenter();
    void removeManualOutputMoveMouseUpMonitor();
    void markProgrammaticChange();

    ManagedWindowKind kind_;
    std::shared_ptr<WindowRegistry> registry_;
    Platform platform_;
    std::weak_ptr<ManagedWindow> window_;
    SubscriptionBag delegateSubscriptions_;
    std::optional<WindowConfigurationInputs> inputs_;
    std::optional<WindowConfigurationInputs> lastConfiguredInputs_;
    int configurationCount_ = 0;

    bool hasPerformedInitialPresentation_ = false;
    std::optional<double> lastAppliedSimpleWindowHeight_;
    std::optional<std::uint32_t> lockedOutputScreenID_;
    bool hasManualOutputScreenOverride_ = false;
    bool isTrackingManualOutputMove_ = false;
    bool isApplyingProgrammaticOutputFrameChange_ = false;
    std::uint64_t programmaticChangeSerial_ = 0;
    std::optional<std::uint64_t> lastAppliedOutputRecenterToken_;
    std::optional<OutputWindowPresentation> lastAppliedOutputPresentation_;
    TimerHandle pendingManualScreenRecenter_;
    std::optional<Subscription> manualOutputMoveMouseUpMonitor_;
    TimerHandle pendingRepark_;
    int reparksInARow_ = 0;
    TimerHandle pendingScreensChange_;
};

}  // namespace qm
