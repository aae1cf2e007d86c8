// The whole program sharing two animated windows, against a bare screen grab. On a private Xvfb
// 1920x1080 with openbox: 12 sample windows, two of them changing every pixel at 60 Hz, an allow list
// of those two; the frames the Output window really showed (counted from outside), and the CPU of the
// program and of the X server per shown frame, for 10 seconds; then ffmpeg's x11grab at 60 frames a
// second on the same display, its CPU and the server's per grabbed frame. The server's CPU includes
// drawing the animated windows, on both sides: xserver_cpu_percent_scene_alone tells how much.
// Prints one figure per line as name=value. Needs ffmpeg only for the comparison.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

#include "Model/PersistedAppState.h"
#include "Support/TemporaryDirectory.h"
#include "Support/X11/DisplayProbe.h"
#include "Support/X11/ProgramProcess.h"
#include "ShareScene.h"

using namespace qm;
using namespace qm::test;
using namespace std::chrono_literals;
using bench::kMeasure;

namespace {

struct Shown {
    long frames = 0;         // paints that put a new picture of the shared windows on the screen
    long paints = 0;         // bursts of damage, whatever they drew
    long wholeRepaints = 0;  // damage of the whole window
};

// The Output window's frames, seen from outside as a meeting application would: a paint is one burst
// of damage (all the rectangles of one frame, however many requests carry them); once it is over, a
// row of the window through both shared windows is read, and the paint counts as a shown frame only
// if that row changed. Every pixel of the shared windows changes every frame, so no frame is missed,
// and a repaint of the picture already shown (a layout, an expose) is no frame.
Shown countShownFrames(const std::string& display, xcb_window_t window, int row,
                       std::chrono::milliseconds duration) {
    constexpr auto kBurstOver = 3ms;
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    std::free(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const std::uint16_t width = geometry ? geometry->width : 0, height = geometry ? geometry->height : 0;
    std::free(geometry);
    // The window is redirected (the probe read it), so its own pixmap holds its pixels.
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_composite_name_window_pixmap(c, window, pixmap);
    const xcb_damage_damage_t d = xcb_generate_id(c);
    xcb_damage_create(c, d, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // A new damage object reports the whole window at once, which no paint drew.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
    const auto readRow = [&] {
        std::vector<std::uint8_t> pixels;
        if (auto* image = xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, std::int16_t(row), width, 1, ~0u),
                nullptr)) {
            const std::uint8_t* data = xcb_get_image_data(image);
            pixels.assign(data, data + xcb_get_image_data_length(image));
            std::free(image);
        }
        return pixels;
    };
    Shown shown;
    std::vector<std::uint8_t> last = readRow();
    bool inBurst = false;
    auto lastDamage = std::chrono::steady_clock::now();
    const auto end = std::chrono::steady_clock::now() + duration;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        if (inBurst && now - lastDamage >= kBurstOver) {
            std::vector<std::uint8_t> pixels = readRow();
            if (pixels != last) ++shown.frames;
            last = std::move(pixels);
            inBurst = false;
        }
        pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&pfd, 1, inBurst ? 1 : 20);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if (damage && (e->response_type & 0x7f) == damage->first_event + XCB_DAMAGE_NOTIFY) {
                const auto* n = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                if (!inBurst) ++shown.paints;
                if (n->area.x == 0 && n->area.y == 0 && n->area.width == width && n->area.height == height)
                    ++shown.wholeRepaints;
                inBurst = true;
                lastDamage = std::chrono::steady_clock::now();
            }
            std::free(e);
        }
    }
    xcb_damage_destroy(c, d);
    xcb_free_pixmap(c, pixmap);
    xcb_disconnect(c);
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string app = argc > 1 ? argv[1] : QM_BENCH_APP_PATH;
    auto scene = bench::ShareScene::start();
    if (!scene) {
        std::printf("shown_fps=unavailable\n");
        return 1;
    }
    const std::string display = scene->display();
    auto probe = DisplayProbe::connect(display);

    TemporaryDirectory home;
    PersistedAppState state;
    state.policy.allowList.applications = {AppIdentity{"Shared One", "Shared One"}, AppIdentity{"Shared Two", "Shared Two"}};
    writeBytes(home / "data" / "Quillomere" / "QuillomereState.json", nlohmann::json(state).dump(2));
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    auto program = ProgramProcess::start(
        {app},
        {{"DISPLAY", display}, {"HOME", home.path().string()}, {"XDG_DATA_HOME", (home / "data").string()},
         {"XDG_CONFIG_HOME", (home / "config").string()}, {"XDG_RUNTIME_DIR", (home / "runtime").string()},
         {"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", ""}},
        home / "program.log");
    xcb_window_t output = 0;
    for (int i = 0; i < 500 && !output; ++i) {
        for (const xcb_window_t w : probe->windowsTitled("Quillomere Output"))
            if (probe->processID(w) == std::uint32_t(program->pid())) output = w;
        if (!output) std::this_thread::sleep_for(20ms);
    }
    if (!output) {
        std::printf("program=its Output window did not come up\nshown_fps=unavailable\n%s", program->log().c_str());
        return 1;
    }
    // Read once so the window is redirected: all of it is drawn, also where it lies off the screen.
    (void)probe->readPixels(output);
    std::this_thread::sleep_for(3s);  // the first catalog, the stream's start, the first frames

    // The row through the middle of both shared windows (screen rows 80 to 480), the display aspect-fit.
    const auto placed = probe->placement(output);
    if (!placed || placed->width <= 0 || placed->height <= 0) {
        std::printf("program=its Output window has no size\nshown_fps=unavailable\n");
        return 1;
    }
    const double scale = std::min(placed->width / 1920.0, placed->height / 1080.0);
    const int row = int((placed->height - 1080 * scale) / 2 + 280 * scale);

    const double program0 = program->cpuSeconds(), server0 = processCpuSeconds(scene->server->pid());
    const auto t0 = std::chrono::steady_clock::now();
    const Shown shown = countShownFrames(display, output, row, kMeasure);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double programCpu = program->cpuSeconds() - program0;
    const double serverCpu = processCpuSeconds(scene->server->pid()) - server0;
    const auto perShownMs = [&](double cpu) { return shown.frames > 0 ? cpu * 1000 / double(shown.frames) : 0; };
    const double appPerFrameMs = perShownMs(programCpu + serverCpu);
    std::printf("windows=12\nanimated_windows=2\nseconds=%.1f\n", seconds);
    std::printf("output_window=%dx%d\n", placed->width, placed->height);
    std::printf("shown_fps=%.1f\n", double(shown.frames) / seconds);
    std::printf("output_paints_per_second=%.1f\noutput_whole_repaints=%ld\n", double(shown.paints) / seconds,
                shown.wholeRepaints);
    std::printf("app_cpu_percent_of_one_core=%.1f\nxserver_cpu_percent_of_one_core=%.1f\n",
                programCpu / seconds * 100, serverCpu / seconds * 100);
    std::printf("xserver_cpu_percent_scene_alone=%.1f\n", scene->sceneServerCpuPercent);
    std::printf("program_cpu_ms_per_shown_frame=%.3f\nxserver_cpu_ms_per_shown_frame=%.3f\n",
                perShownMs(programCpu), perShownMs(serverCpu));
    std::printf("app_cpu_ms_per_shown_frame=%.3f\n", appPerFrameMs);
    program->signal(SIGTERM);
    program->waitForExit(5s);
    program->killNow();

    bench::printGrabComparison(*scene, appPerFrameMs, "app_cpu_ratio_vs_x11grab");
    return 0;
}
