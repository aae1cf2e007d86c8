// Times the control deck's sync on a busy desktop: 60 applications with 500 windows on one display,
// some rules, and a new catalog before each sync in which a few windows changed (Panic Hide turns now
// and then, so tile states change too). Runs on Qt's offscreen platform. Prints name=value lines,
// deck_sync_ms_p99 last.

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BusySession.h"
#include "ControlDeck/Kit/PopoverHost.h"
#include "ControlDeck/SimpleControlDeckView.h"
#include "ControlDeck/SimpleInformationPopover.h"
#include "Runtime/NotificationCenter.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
    using namespace qm;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::BusySession session("deck");
    auto& loop = session.loop;
    auto& model = session.model;

    NotificationCenter notifications;
    ControlDeckEnvironment environment;
    environment.popoverContext.viewModel = model;
    environment.popoverContext.registry = session.registry;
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
        // Panic Hide turns every so often, so tile states change as well as texts.
        if (run % 10 == 0) model->isPanicHidden().set(!model->isPanicHidden().get());
        session.changeSomeTitlesAndRefresh();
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
    std::printf("deck_layout_and_paint_ms_p99=%.3f\n", bench::percentile(layouts, 0.99));
    std::printf("deck_with_info_popover_sync_ms_p99=%.3f\n", bench::percentile(withPopover, 0.99));
    std::printf("deck_sync_ms_median=%.3f\n", bench::percentile(syncs, 0.5));
    std::printf("deck_sync_ms_p99=%.3f\n", bench::percentile(syncs, 0.99));
    deck->closePopovers();
    QApplication::processEvents();
    return 0;
}
