#pragma once

// A control window or Output window on two fake screens, with its coordinator, the registry and
// the pointer, all on the virtual clock.

#include <memory>

#include "Platform/Fake/FakeApplicationActivator.h"
#include "Platform/Fake/FakeManagedWindow.h"
#include "Platform/Fake/FakeMouse.h"
#include "Platform/Fake/FakeScreens.h"
#include "Runtime/ManualRunLoop.h"
#include "Services/WindowRegistry.h"
#include "Windows/WindowConfigurationCoordinator.h"

namespace qm::test {

class WindowPlacementFixture {
  public:
    // "Left": display 1, 1440 by 900 with a 25-point bar at the bottom; "Right": display 2, 1920 by
    // 1080 to its right, no bars. Screen space, y up.
    static constexpr std::uint32_t kLeft = 1;
    static constexpr std::uint32_t kRight = 2;
    static ScreenInfo left() { return ScreenInfo{kLeft, "Left", {0, 0, 1440, 900}, {0, 25, 1440, 875}}; }
    static ScreenInfo right() { return ScreenInfo{kRight, "Right", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}}; }

    explicit WindowPlacementFixture(ManagedWindowKind kind) : kind(kind) {
        screens->setScreens({left(), right()});
        window->useScreens(screens);
        coordinator = makeCoordinator();
    }

    std::shared_ptr<WindowConfigurationCoordinator> makeCoordinator() {
        WindowConfigurationCoordinator::Platform platform;
        platform.loop = &loop;
        platform.screens = screens;
        platform.mouse = mouse;
        platform.activator = activator;
        platform.isTerminating = [this] { return isTerminating; };
        return WindowConfigurationCoordinator::create(kind, registry, platform);
    }

    // The window appears with these inputs, then runs to its first configuration.
    void appear(const WindowConfigurationInputs& inputs) {
        coordinator->update(inputs);
        coordinator->windowWillAppear(window);
        loop.runUntilIdle();
    }
    void update(const WindowConfigurationInputs& inputs) {
        coordinator->update(inputs);
        loop.runUntilIdle();
    }
    void advance(int ms) {
        loop.advance(Milliseconds(ms));
        loop.runUntilIdle();
    }

    ManagedWindowKind kind;
    ManualRunLoop loop;
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    std::shared_ptr<FakeMouse> mouse = std::make_shared<FakeMouse>();
    std::shared_ptr<FakeApplicationActivator> activator = std::make_shared<FakeApplicationActivator>();
    std::shared_ptr<WindowRegistry> registry = WindowRegistry::create(loop, activator);
    std::shared_ptr<FakeManagedWindow> window = std::make_shared<FakeManagedWindow>(77, "window");
    std::shared_ptr<WindowConfigurationCoordinator> coordinator;
    bool isTerminating = false;
};

inline WindowConfigurationInputs outputInputs(std::optional<Size> aspect, OutputWindowPresentation presentation,
                                              std::uint64_t token = 0) {
    WindowConfigurationInputs in;
    in.contentAspectRatio = aspect;
    in.outputRecenterToken = token;
    in.outputPresentation = presentation;
    return in;
}

inline WindowConfigurationInputs controlInputs(double height, bool onTop = false) {
    WindowConfigurationInputs in;
    in.isAlwaysOnTop = onTop;
    in.preferredSimpleWindowHeight = height;
    return in;
}

}  // namespace qm::test
