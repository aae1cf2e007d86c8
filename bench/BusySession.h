/*
 * Builds a repeatable load and leaves it settled, ready for a benchmark to time its own work on.
 * The constructor fills the fake desktop from a seeded generator, wires the services to one
 * hand-driven loop, starts the view model, lets the first catalog arrive and only then derives the
 * policy from it. A benchmark then alternates changeSomeTitlesAndRefresh(), which edits the
 * desktop and moves the loop on, with the code it times, and reduces the timings with
 * percentile(). The services share that loop, so it has to outlive them.
 */
#pragma once

// The whole core over the fake desktop on a busy day: 60 applications with 500 windows on one display,
// some applications allowed whole and some by one window, discovery started. The deck and source-list
// benchmarks time their views against it. Members are declared in creation order.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "Model/IcuCollator.h"
#include "Platform/Fake/FakeApplicationActivator.h"
#include "Platform/Fake/FakeApplicationEvents.h"
#include "Platform/Fake/FakeCaptureService.h"
#include "Platform/Fake/FakeImageLoader.h"
#include "Platform/Fake/FakePermissionProbe.h"
#include "Platform/Fake/FakeScreens.h"
#include "Platform/Fake/FakeSettingsOpener.h"
#include "Platform/PosixFileSystem.h"
#include "Runtime/ManualRunLoop.h"
#include "Runtime/SerialQueue.h"
#include "Services/CaptureEngine.h"
#include "Services/CaptureFilterBuilder.h"
#include "Services/OutputRenderer.h"
#include "Services/PermissionManager.h"
#include "Services/PresetStore.h"
#include "Services/ScreenShareDiscoveryService.h"
#include "Services/WindowRegistry.h"
#include "ViewModels/MainViewModel.h"

namespace qm::bench {

// Takes its own copy to sort, so the caller's samples keep their order. The index is the fraction
// of the count, rounded down: 110 samples at 0.99 give 108.9, so index 108, the second largest.
inline double percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    // Must come before the index is worked out, since size() - 1 would wrap round on an empty
    // vector.
    if (samples.empty()) return 0;
    // The cap matters at a fraction of 1, where the product equals the size and would point one
    // past the end.
    const auto index = std::min(samples.size() - 1, std::size_t(fraction * double(samples.size())));
    return samples[index];
}

struct BusySession {
    // The name and the process ID together form the folder name, so different benchmarks, or two
    // runs at once, do not write into each other's data.
    explicit BusySession(const std::string& name)
        : folder(std::filesystem::temp_directory_path() / ("qm-bench-" + name + "-" + std::to_string(::getpid()))) {
        const Rect frame{0, 0, 2560, 1440};
        // Display 1 is described to both the desktop and the screens, with the same number and
        // size in each. Points and pixels are equal here, so the scale is 1.
        desktop->addDisplay(CaptureDisplay{1, frame, 2560, 1440});
        screens->setDisplayPixelSize(1, Size{2560, 1440});
        ScreenInfo screen;
        screen.displayNumber = 1;
        screen.localizedName = "Studio";
        screen.frame = ScreenRect{0, 0, 2560, 1440};
        screen.visibleFrame = screen.frame;
        screens->addScreen(screen);
        // Process IDs run from 100 to 159. Every third application, 20 of the 60, has an empty
        // identifier, so the load also covers applications known by name only.
        for (int a = 0; a < 60; ++a)
            desktop->addApplication(CaptureApplication{100 + a, a % 3 == 0 ? "" : "org.example.app" + std::to_string(a),
                                                       "Application " + std::to_string(a)});
        // The generator is drawn from in a fixed order, so adding or moving a draw changes the
        // desktop that all later figures are measured on.
        for (std::uint32_t w = 0; w < 500; ++w) {
            FakeWindow window;
            window.windowID = 1000 + w;
            // Every application gets at least one window.
            window.ownerProcessID = 100 + int(w < 60 ? w : random() % 60);
            window.title = "Document " + std::to_string(w);
            window.frame = Rect{double(random() % 2000), double(random() % 1000), 300, 200};
            // Leaves about one window in five off the screen.
            window.isOnScreen = random() % 5 != 0;
            window.isActive = w == 10;
            desktop->addWindow(window);
        }

        fileSystem = std::make_shared<PosixFileSystem>(PosixFileSystem::Locations{folder / "data", folder / "tmp"});
        captureService = std::make_shared<FakeCaptureService>(loop, desktop);
        registry = WindowRegistry::create(loop, std::make_shared<FakeApplicationActivator>());
        permission = PermissionManager::create(loop, std::make_shared<FakePermissionProbe>(true), applicationEvents,
                                               std::make_shared<RunLoopSerialQueue>(loop, "permission"),
                                               std::make_shared<FakeSettingsOpener>());
        store = std::make_shared<PresetStore>(fileSystem, imageLoader);
        discovery = ScreenShareDiscoveryService::create(loop, captureService, registry, screens, collator, 4242,
                                                        std::string("com.morvanta.Quillomere"));
        renderer = std::make_shared<OutputRenderer>(loop);
        engine = CaptureEngine::create(loop, captureService, screens, imageLoader, renderer,
                                       std::make_shared<RunLoopSerialQueue>(loop, "samples"));
        model = MainViewModel::create(loop, registry, permission, discovery,
                                      std::make_shared<CaptureFilterBuilder>(screens), engine, store,
                                      std::make_shared<SystemWallClock>(), collator);
        // The policy below is picked from the view model's application list, so the first catalog
        // has to be in before that list is read.
        model->start();
        loop.runUntilIdle();

        // Some applications listed whole, some by a window.
        VisibilityPolicy policy;
        const auto apps = model->appListViewModel().applications().get();
        for (std::size_t i = 0; i < apps.size(); i += 3) policy.allowList.applications.insert(apps[i].identity);
        // Steps of 3 from 0 and of 4 from 1 sometimes meet: index 9 is allowed both whole and by a
        // window. front() needs each application picked here to have a window.
        for (std::size_t i = 1; i < apps.size(); i += 4) {
            const ShareableWindow& window = apps[i].windows.front();
            policy.allowList.windows.insert(WindowIdentity{window.application, window.title, window.id});
        }
        model->policy().set(policy);
    }
    ~BusySession() {
        // Drops the session's hold on the model while the folder still exists. The other members
        // go after this body, in reverse order of declaration.
        model.reset();
        std::filesystem::remove_all(folder);
    }
    // A copy would remove the same folder a second time, under the session still using it.
    BusySession(const BusySession&) = delete;
    BusySession& operator=(const BusySession&) = delete;

    // A few titles change, as between two refreshes of a busy desktop; then the next catalog arrives.
    void changeSomeTitlesAndRefresh() {
        // The three draws may hit the same window twice, and a new title may equal another
        // window's, so at most three titles change.
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t id = 1000 + std::uint32_t(random() % 500);
            desktop->updateWindow(id, [&](FakeWindow& w) { w.title = "Document " + std::to_string(random() % 900); });
        }
        // The step has to be long enough for the next refresh to fall due; runUntilIdle() then
        // carries its results through, so callers time only their own sync.
        loop.advance(Milliseconds(2100));
        loop.runUntilIdle();
    }

    // The fixed seed gives every run the same windows and the same sequence of title changes.
    std::mt19937 random{7};
    // Declared ahead of the services that are given a reference to it, so it is destroyed after
    // them.
    ManualRunLoop loop;
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    std::filesystem::path folder;
    std::shared_ptr<PosixFileSystem> fileSystem;
    std::shared_ptr<FakeImageLoader> imageLoader = std::make_shared<FakeImageLoader>();
    std::shared_ptr<FakeCaptureService> captureService;
    FakeApplicationEvents applicationEvents;
    std::shared_ptr<WindowRegistry> registry;
    std::shared_ptr<PermissionManager> permission;
    std::shared_ptr<PresetStore> store;
    std::shared_ptr<const Collator> collator = std::make_shared<IcuCollator>();
    std::shared_ptr<ScreenShareDiscoveryService> discovery;
    std::shared_ptr<OutputRenderer> renderer;
    std::shared_ptr<CaptureEngine> engine;
    std::shared_ptr<MainViewModel> model;
};

}  // namespace qm::bench
