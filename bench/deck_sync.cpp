// Times the control deck's sync on a busy desktop: 60 applications with 500 windows on one display,
// some rules, and a new catalog before each sync in which a few windows changed (Panic Hide turns now
// and then, so tile states change too). Runs on Qt's offscreen platform. Prints name=value lines,
// deck_sync_ms_p99 last.

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ControlDeck/Kit/PopoverHost.h"
#include "ControlDeck/SimpleControlDeckView.h"
#include "ControlDeck/SimpleInformationPopover.h"
#include "Runtime/NotificationCenter.h"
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

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) return 0;
    const auto index = std::min(samples.size() - 1, std::size_t(fraction * double(samples.size())));
    return samples[index];
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qm;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::mt19937 random(7);

    ManualRunLoop loop;
    auto desktop = std::make_shared<FakeDesktop>();
    auto screens = std::make_shared<FakeScreens>();
    const Rect frame{0, 0, 2560, 1440};
    desktop->addDisplay(CaptureDisplay{1, frame, 2560, 1440});
    screens->setDisplayPixelSize(1, Size{2560, 1440});
    ScreenInfo screen;
    screen.displayNumber = 1;
    screen.localizedName = "Studio";
    screen.frame = ScreenRect{0, 0, 2560, 1440};
    screen.visibleFrame = screen.frame;
    screens->addScreen(screen);
    for (int a = 0; a < 60; ++a)
        desktop->addApplication(CaptureApplication{100 + a, a % 3 == 0 ? "" : "org.example.app" + std::to_string(a),
                                                   "Application " + std::to_string(a)});
    for (std::uint32_t w = 0; w < 500; ++w) {
        FakeWindow window;
        window.windowID = 1000 + w;
        // Every application gets at least one window.
        window.ownerProcessID = 100 + int(w < 60 ? w : random() % 60);
        window.title = "Document " + std::to_string(w);
        window.frame = Rect{double(random() % 2000), double(random() % 1000), 300, 200};
        window.isOnScreen = random() % 5 != 0;
        window.isActive = w == 10;
        desktop->addWindow(window);
    }

    const auto folder = std::filesystem::temp_directory_path() / ("qm-bench-deck-" + std::to_string(::getpid()));
    auto fileSystem = std::make_shared<PosixFileSystem>(PosixFileSystem::Locations{folder / "data", folder / "tmp"});
    auto imageLoader = std::make_shared<FakeImageLoader>();
    auto captureService = std::make_shared<FakeCaptureService>(loop, desktop);
    FakeApplicationEvents applicationEvents;
    auto registry = WindowRegistry::create(loop, std::make_shared<FakeApplicationActivator>());
    auto permission = PermissionManager::create(loop, std::make_shared<FakePermissionProbe>(true), applicationEvents,
                                                std::make_shared<RunLoopSerialQueue>(loop, "permission"),
                                                std::make_shared<FakeSettingsOpener>());
    auto store = std::make_shared<PresetStore>(fileSystem, imageLoader);
    std::shared_ptr<const Collator> collator = std::make_shared<IcuCollator>();
    auto discovery = ScreenShareDiscoveryService::create(loop, captureService, registry, screens, collator, 4242,
                                                         std::string("com.morvanta.Quillomere"));
    auto renderer = std::make_shared<OutputRenderer>(loop);
    auto engine = CaptureEngine::create(loop, captureService, screens, imageLoader, renderer,
                                        std::make_shared<RunLoopSerialQueue>(loop, "samples"));
    auto model = MainViewModel::create(loop, registry, permission, discovery,
                                       std::make_shared<CaptureFilterBuilder>(screens), engine, store,
                                       std::make_shared<SystemWallClock>(), collator);
    model->start();
    loop.runUntilIdle();

    // Some applications listed whole, some by a window.
    VisibilityPolicy policy;
    const auto apps = model->appListViewModel().applications().get();
    for (std::size_t i = 0; i < apps.size(); i += 3) policy.allowList.applications.insert(apps[i].identity);
    for (std::size_t i = 1; i < apps.size(); i += 4) {
        const ShareableWindow& window = apps[i].windows.front();
        policy.allowList.windows.insert(WindowIdentity{window.application, window.title, window.id});
    }
    model->policy().set(policy);

    NotificationCenter notifications;
    ControlDeckEnvironment environment;
    environment.popoverContext.viewModel = model;
    environment.popoverContext.registry = registry;
    environment.popoverContext.notifications = &notifications;
    environment.onTogglePreviewWindow = [] {};
    environment.terminate = [] {};
    QWidget window;
    window.resize(SimpleControlDeckView::kWidth, SimpleControlDeckView::kCompactHeight);
    auto* deck = new SimpleControlDeckView(std::move(environment), &window);
    deck->resize(window.size());
    window.show();
    loop.runUntilIdle();
    QApplication::processEvents();

    // The deck alone, then with the information popover open (its own sync follows the same catalog).
    std::vector<double> syncs;
    std::vector<double> withPopover;
    std::vector<double> layouts;
    for (int run = 0; run < 240; ++run) {
        const bool popoverOpen = run >= 120;
        if (run == 120) {
            deck->showPopover(ActivePopover::info);
            loop.runUntilIdle();
            QApplication::processEvents();
        }
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t id = 1000 + std::uint32_t(random() % 500);
            desktop->updateWindow(id, [&](FakeWindow& w) { w.title = "Document " + std::to_string(random() % 900); });
        }
        // Panic Hide turns every so often, so tile states change as well as texts.
        if (run % 10 == 0) model->isPanicHidden().set(!model->isPanicHidden().get());
        loop.advance(Milliseconds(2100));
        loop.runUntilIdle();
        auto* info = popoverOpen ? static_cast<SimpleInformationPopover*>(deck->popoverHost()->content()) : nullptr;
        const auto start = Clock::now();
        deck->syncNow();
        const auto deckSynced = Clock::now();
        if (info) info->syncNow();
        const auto synced = Clock::now();
        QApplication::processEvents();
        const auto laidOut = Clock::now();
        const bool counted = run % 120 >= 10;
        if (!counted) continue;
        if (popoverOpen) {
            withPopover.push_back(std::chrono::duration<double, std::milli>(synced - start).count());
        } else {
            syncs.push_back(std::chrono::duration<double, std::milli>(deckSynced - start).count());
            layouts.push_back(std::chrono::duration<double, std::milli>(laidOut - synced).count());
        }
    }
    std::printf("applications=%zu\n", model->appListViewModel().applications()->size());
    std::printf("deck_layout_and_paint_ms_p99=%.3f\n", percentile(layouts, 0.99));
    std::printf("deck_with_info_popover_sync_ms_p99=%.3f\n", percentile(withPopover, 0.99));
    std::printf("deck_sync_ms_median=%.3f\n", percentile(syncs, 0.5));
    std::printf("deck_sync_ms_p99=%.3f\n", percentile(syncs, 0.99));
    deck->closePopovers();
    QApplication::processEvents();
    model.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
