// Times the source list's sync on a busy desktop: 60 applications with 500 windows on one display,
// some rules, a search that every window matches (so every card is open with all its rows), and a
// new catalog before each sync in which a few windows changed. Runs on Qt's offscreen platform.
// Prints name=value lines, source_list_sync_ms_p99 (wall clock) last.

#include <QApplication>
#include <algorithm>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ControlDeck/AppWindowListView.h"
#include "ControlDeck/Kit/CoalescedSync.h"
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

// This thread's processor time: on a loaded machine the wall clock also counts time spent waiting.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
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

    const auto folder = std::filesystem::temp_directory_path() / ("qm-bench-source-list-" + std::to_string(::getpid()));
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
    model->appListViewModel().setSearchQuery("doc");

    auto view = std::make_unique<AppWindowListView>(model);
    view->resize(AppWindowListView::kWidth, AppWindowListView::kHeight);
    view->show();
    loop.runUntilIdle();
    QApplication::processEvents();

    std::vector<double> syncs;
    std::vector<double> syncCpu;
    std::vector<double> contents;
    std::vector<double> layouts;
    std::size_t rows = 0;
    for (int run = 0; run < 120; ++run) {
        // A few titles change and the focus moves, as between two refreshes of a busy desktop.
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t id = 1000 + std::uint32_t(random() % 500);
            desktop->updateWindow(id, [&](FakeWindow& w) { w.title = "Document " + std::to_string(random() % 900); });
        }
        loop.advance(Milliseconds(2100));
        loop.runUntilIdle();
        // What the sync works out before it writes any widget, timed on its own.
        const auto contentStart = Clock::now();
        const SourceListContent content = SourceListContent::make(*model, SourceListExpansion{});
        const double contentMs = std::chrono::duration<double, std::milli>(Clock::now() - contentStart).count();
        // The catalog's publications marked the view dirty; time the sync they ask for.
        const auto start = Clock::now();
        const double cpuStart = threadMilliseconds();
        view->syncer()->syncNow();
        const double cpu = threadMilliseconds() - cpuStart;
        const auto synced = Clock::now();
        QApplication::processEvents();
        const auto laidOut = Clock::now();
        if (run >= 10) {
            syncCpu.push_back(cpu);
            syncs.push_back(std::chrono::duration<double, std::milli>(synced - start).count());
            contents.push_back(contentMs);
            layouts.push_back(std::chrono::duration<double, std::milli>(laidOut - synced).count());
        }
        rows = 0;
        for (const auto& card : view->content().cards) rows += card.windows.size();
    }
    std::printf("cards=%zu\n", view->content().cards.size());
    std::printf("window_rows=%zu\n", rows);
    std::printf("source_list_content_ms_p99=%.3f\n", percentile(contents, 0.99));
    std::printf("source_list_layout_and_paint_ms_p99=%.3f\n", percentile(layouts, 0.99));
    std::printf("source_list_sync_cpu_ms_p99=%.3f\n", percentile(syncCpu, 0.99));
    std::printf("source_list_sync_ms_median=%.3f\n", percentile(syncs, 0.5));
    std::printf("source_list_sync_ms_p99=%.3f\n", percentile(syncs, 0.99));
    view.reset();
    model.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
