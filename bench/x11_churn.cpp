// The long form of the churn test: a thousand and more seeded window changes on a private Xvfb,
// without and with a window manager, every frame of the stream inspected for a pixel of a window
// the filter hides. Prints name=value lines per run; leak_frames must be 0.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "X11Churn.h"
#include "Support/X11/XvfbServer.h"

using namespace qm::test;

int main(int argc, char** argv) {
    const int changes = argc > 1 ? std::atoi(argv[1]) : 1200;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1219;
    long totalLeaks = 0;
    for (const bool withManager : {false, true}) {
        const char* name = withManager ? "openbox" : "none";
        auto server = XvfbServer::start({"+extension", "Composite", "+extension", "DAMAGE"});
        if (!server) {
            std::printf("xvfb=failed to start\n");
            return 1;
        }
        std::unique_ptr<ChildProcess> manager;
        if (withManager && !(manager = startOpenbox(server->display()))) {
            std::printf("window_manager=openbox missing\n");
            continue;
        }
        ChurnOptions options;
        options.display = server->display();
        options.windowManager = manager ? manager->pid() : -1;
        options.seed = seed;
        options.changes = changes;
        const ChurnResult result = runChurn(options);
        std::printf("window_manager=%s\n", name);
        if (!result.error.empty()) {
            std::printf("error=%s\n", result.error.c_str());
            return 1;
        }
        std::printf("seed=%u\nchanges=%d\nframes_checked=%ld\nleak_frames=%ld\n", seed, result.changes,
                    result.framesChecked, result.leakFrames);
        std::printf("frames_showing_shown_windows=%ld\nstream_fps=%.1f\nseconds=%.1f\n",
                    result.framesShowingShownWindows, result.framesPerSecond, result.seconds);
        if (!result.firstLeak.empty()) std::printf("first_leak=%s\n", result.firstLeak.c_str());
        std::fflush(stdout);
        totalLeaks += result.leakFrames;
    }
    return totalLeaks == 0 ? 0 : 2;
}
