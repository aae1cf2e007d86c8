// Times the source list's sync on a busy desktop: 60 applications with 500 windows on one display,
// some rules, a search that every window matches (so every card is open with all its rows), and a
// new catalog before each sync in which a few windows changed. Runs on Qt's offscreen platform.
// Prints name=value lines, source_list_sync_ms_p99 (wall clock) last.

#include <QApplication>
#include <algorithm>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BusySession.h"
#include "ControlDeck/AppWindowListView.h"
#include "ControlDeck/Kit/CoalescedSync.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    bench::BusySession session("source-list");
    auto& loop = session.loop;
    auto& model = session.model;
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
        session.changeSomeTitlesAndRefresh();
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
    std::printf("source_list_content_ms_p99=%.3f\n", bench::percentile(contents, 0.99));
    std::printf("source_list_layout_and_paint_ms_p99=%.3f\n", bench::percentile(layouts, 0.99));
    std::printf("source_list_sync_cpu_ms_p99=%.3f\n", bench::percentile(syncCpu, 0.99));
    std::printf("source_list_sync_ms_median=%.3f\n", bench::percentile(syncs, 0.5));
    std::printf("source_list_sync_ms_p99=%.3f\n", bench::percentile(syncs, 0.99));
    view.reset();
    return 0;
}
