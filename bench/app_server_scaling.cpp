// What the Output window's frames would cost if the X server scaled them: on the scene of
// bench_app_share, a client of its own scales the two shared windows with RENDER's bilinear filter
// into a window of the Output window's size there (1766x993, the display aspect-fit), as often as
// they change, and prints its own CPU and the X server's per frame against a bare screen grab, as
// bench_app_share does for the program. `direct` scales each window's pixmap into the window;
// `frame` (the default) first copies the windows into a picture of the whole display, where a
// hidden window's area would be cleared before anything reads it, and scales that. Nothing else
// the program draws (border, camera, pointer) is drawn here: a bound, not the program.
// Prints name=value lines; needs ffmpeg for the comparison.

#include <poll.h>
#include <sys/resource.h>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/render.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ShareScene.h"

using namespace std::chrono_literals;

namespace {

constexpr int kOutputWidth = 1766, kOutputHeight = 993;

xcb_render_pictformat_t opaqueFormat(xcb_connection_t* c) {
    xcb_render_pictformat_t found = 0;
    auto* r = xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
    if (!r) return 0;
    for (auto it = xcb_render_query_pict_formats_formats_iterator(r); it.rem && !found; xcb_render_pictforminfo_next(&it))
        if (it.data->depth == 24 && it.data->type == XCB_RENDER_PICT_TYPE_DIRECT) found = it.data->id;
    std::free(r);
    return found;
}

// Scales a picture's content by `scale` when composited from it, with the bilinear filter.
void scaleSource(xcb_connection_t* c, xcb_render_picture_t picture, double scale) {
    const auto fixed = [](double v) { return xcb_render_fixed_t(std::lround(v * 65536.0)); };
    xcb_render_set_picture_transform(c, picture,
                                     {fixed(1 / scale), 0, 0, 0, fixed(1 / scale), 0, 0, 0, fixed(1)});
    const char filter[] = "bilinear";
    xcb_render_set_picture_filter(c, picture, sizeof filter - 1, filter, 0, nullptr);
}

double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Source {
    xcb_window_t window;
    int x, y, width, height;  // on the screen
    xcb_render_picture_t picture;
    xcb_damage_damage_t damage;
    bool changed = true;
};

}  // namespace

int main(int argc, char** argv) {
    const bool direct = argc > 1 && std::string(argv[1]) == "direct";
    auto scene = bench::ShareScene::start();
    if (!scene) return 1;
    xcb_connection_t* c = xcb_connect(scene->display().c_str(), nullptr);
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    std::free(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    std::free(xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
    const xcb_query_extension_reply_t* damageExtension = xcb_get_extension_data(c, &xcb_damage_id);
    const xcb_render_pictformat_t format = opaqueFormat(c);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!damageExtension || !damageExtension->present || !format) {
        std::printf("render=unavailable\n");
        return 1;
    }
    const double scale = std::min(kOutputWidth / double(screen->width_in_pixels),
                                  kOutputHeight / double(screen->height_in_pixels));

    // Redirected as the Output window is while a meeting application reads it.
    const xcb_window_t output = xcb_generate_id(c);
    const std::uint32_t black[] = {screen->black_pixel};
    xcb_create_window(c, 24, output, screen->root, 0, 0, kOutputWidth, kOutputHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, black);
    xcb_map_window(c, output);
    xcb_composite_redirect_window(c, output, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    const xcb_render_picture_t outputPicture = xcb_generate_id(c);
    xcb_render_create_picture(c, outputPicture, output, format, 0, nullptr);

    const xcb_pixmap_t framePixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, framePixmap, screen->root, screen->width_in_pixels, screen->height_in_pixels);
    const xcb_render_picture_t framePicture = xcb_generate_id(c);
    xcb_render_create_picture(c, framePicture, framePixmap, format, 0, nullptr);
    scaleSource(c, framePicture, scale);

    std::vector<Source> sources;
    for (int i = 0; i < 2; ++i) {
        const xcb_window_t window = scene->samples[std::size_t(i)]->windows().front();
        xcb_composite_redirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        if (!at || !geometry) {
            std::printf("samples=cannot be read\n");
            return 1;
        }
        Source s{window, at->dst_x, at->dst_y, geometry->width, geometry->height, xcb_generate_id(c), xcb_generate_id(c)};
        std::free(at);
        std::free(geometry);
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        xcb_composite_name_window_pixmap(c, window, pixmap);
        xcb_render_create_picture(c, s.picture, pixmap, format, 0, nullptr);
        if (direct) scaleSource(c, s.picture, scale);
        xcb_damage_create(c, s.damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        sources.push_back(s);
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    // A frame once both windows changed, as the program composes a frame of all the changes it saw.
    long frames = 0;
    const double own0 = ownCpuSeconds(), server0 = qm::test::processCpuSeconds(scene->server->pid());
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < bench::kMeasure) {
        pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&pfd, 1, 20);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == damageExtension->first_event + XCB_DAMAGE_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                for (Source& s : sources)
                    if (s.damage == notify->damage) s.changed = true;
            }
            std::free(e);
        }
        if (!std::all_of(sources.begin(), sources.end(), [](const Source& s) { return s.changed; })) continue;
        for (Source& s : sources) {
            xcb_damage_subtract(c, s.damage, 0, 0);
            const int x = int(std::floor(s.x * scale)), y = int(std::floor(s.y * scale));
            const int width = int(std::ceil((s.x + s.width) * scale)) - x;
            const int height = int(std::ceil((s.y + s.height) * scale)) - y;
            if (direct) {
                xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, s.picture, 0, outputPicture, 0, 0, 0, 0, std::int16_t(x),
                                     std::int16_t(y), std::uint16_t(width), std::uint16_t(height));
            } else {
                xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, s.picture, 0, framePicture, 0, 0, 0, 0,
                                     std::int16_t(s.x), std::int16_t(s.y), std::uint16_t(s.width),
                                     std::uint16_t(s.height));
                xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, framePicture, 0, outputPicture, std::int16_t(x),
                                     std::int16_t(y), 0, 0, std::int16_t(x), std::int16_t(y), std::uint16_t(width),
                                     std::uint16_t(height));
            }
            s.changed = false;
        }
        xcb_flush(c);
        ++frames;
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double ownCpu = ownCpuSeconds() - own0;
    const double serverCpu = qm::test::processCpuSeconds(scene->server->pid()) - server0;
    xcb_disconnect(c);
    if (frames == 0) {
        std::printf("frames=none\n");
        return 1;
    }
    const auto perFrameMs = [&](double cpu) { return cpu * 1000 / double(frames); };
    std::printf("variant=%s\noutput_window=%dx%d\n", direct ? "direct" : "frame", kOutputWidth, kOutputHeight);
    std::printf("scaled_fps=%.1f\nxserver_cpu_percent_scene_alone=%.1f\n", double(frames) / seconds,
                scene->sceneServerCpuPercent);
    std::printf("client_cpu_ms_per_frame=%.3f\nxserver_cpu_ms_per_frame=%.3f\n", perFrameMs(ownCpu),
                perFrameMs(serverCpu));
    bench::printGrabComparison(*scene, perFrameMs(ownCpu + serverCpu), "server_scaling_cpu_ratio_vs_x11grab");
    return 0;
}
