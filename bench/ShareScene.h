#pragma once

// The scene the whole-program sharing benchmarks run on, and the bare screen grab they are measured
// against. A private Xvfb 1920x1080 with openbox: 12 sample windows, two of them ("Shared One" and
// "Shared Two", 640x400) changing every pixel at 60 Hz; ffmpeg's x11grab of the whole display at 60
// frames a second on the same scene.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Support/X11/ProgramProcess.h"
#include "Support/X11/SampleClient.h"
#include "Support/X11/XvfbServer.h"
#include "X11Grab.h"

namespace bench {

using namespace std::chrono_literals;

inline constexpr auto kMeasure = 10s;

struct ShareScene {
    std::unique_ptr<qm::test::XvfbServer> server;
    std::unique_ptr<qm::test::ChildProcess> wm;
    std::vector<std::unique_ptr<qm::test::SampleClient>> samples;  // the two shared ones first
    double sceneServerCpuPercent = 0;  // the server drawing the animated windows, with nobody reading them

    const std::string& display() const { return server->display(); }

    // Prints why and returns none when the scene cannot be set up.
    static std::optional<ShareScene> start() {
        using qm::test::SampleClient;
        ShareScene scene;
        scene.server = qm::test::XvfbServer::start({"+extension", "Composite", "+extension", "DAMAGE"});
        if (!scene.server) {
            std::printf("xvfb=failed to start\n");
            return std::nullopt;
        }
        const std::string& display = scene.server->display();
        scene.wm = qm::test::startOpenbox(display);
        auto& s = scene.samples;
        // Every pixel of the shared windows changes every frame: no comparison with the picture read before saves work.
        s.push_back(SampleClient::start(display, {"Shared One", 0x7BE01A, "640x400+80+80", 1, true, 0x1A7BE0, true}));
        s.push_back(SampleClient::start(display, {"Shared Two", 0xC2189A, "640x400+1100+80", 1, true, 0x189AC2, true}));
        s.push_back(SampleClient::start(display, {"Still A", 0xB07A10, "300x200+80+560", 5, false, std::nullopt}));
        s.push_back(SampleClient::start(display, {"Still B", 0x5AE0D2, "300x200+1100+560", 5, false, std::nullopt}));
        for (const auto& sample : s)
            if (!sample) {
                std::printf("samples=failed to start\n");
                return std::nullopt;
            }
        constexpr auto kSceneAlone = 3s;
        const double server0 = qm::test::processCpuSeconds(scene.server->pid());
        std::this_thread::sleep_for(kSceneAlone);
        scene.sceneServerCpuPercent = (qm::test::processCpuSeconds(scene.server->pid()) - server0) /
                                      std::chrono::duration<double>(kSceneAlone).count() * 100;
        return scene;
    }
};

inline bool onPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

struct Grab {
    long frames = 0;
    double ffmpegCpu = 0, serverCpu = 0;
};

inline Grab x11grab(const std::string& display, pid_t server) {
    const double server0 = qm::test::processCpuSeconds(server);
    const X11GrabRun run = runX11grab(display, std::chrono::duration_cast<std::chrono::seconds>(kMeasure));
    Grab g;
    g.frames = run.frames;
    g.ffmpegCpu = run.ffmpegCpuSeconds;
    g.serverCpu = qm::test::processCpuSeconds(server) - server0;
    return g;
}

// Grabs the scene with x11grab and prints its figures and `ratioName`: perFrameMs (program and X
// server CPU per frame) against the grab's.
inline void printGrabComparison(const ShareScene& scene, double perFrameMs, const char* ratioName) {
    if (!onPath("ffmpeg")) {
        std::printf("x11grab=missing (install ffmpeg to compare)\n%s=unavailable\n", ratioName);
        return;
    }
    const Grab grab = x11grab(scene.display(), scene.server->pid());
    if (grab.frames <= 0) {
        std::printf("x11grab=failed\n%s=unavailable\n", ratioName);
        return;
    }
    const auto perGrabbedMs = [&](double cpu) { return cpu * 1000 / double(grab.frames); };
    const double grabPerFrameMs = perGrabbedMs(grab.ffmpegCpu + grab.serverCpu);
    std::printf("x11grab_fps=%.1f\n", double(grab.frames) / double(kMeasure.count()));
    std::printf("x11grab_ffmpeg_cpu_ms_per_frame=%.3f\nx11grab_xserver_cpu_ms_per_frame=%.3f\n",
                perGrabbedMs(grab.ffmpegCpu), perGrabbedMs(grab.serverCpu));
    std::printf("x11grab_cpu_ms_per_frame=%.3f\n", grabPerFrameMs);
    std::printf("%s=%.3f\n", ratioName, perFrameMs / grabPerFrameMs);
}

}  // namespace bench
