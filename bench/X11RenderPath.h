#pragma once

// The other way to make a frame: compose the windows on the X server with RENDER into one pixmap
// and read that, instead of reading each window and compositing here. Measured against the
// stream so the cheaper one is kept; the stream does not use it. Reading the whole composed frame
// costs several times more than the stream; composing and reading only the changed parts costs
// about what the stream does, and puts the work on the X server, which every other client of the
// desktop waits on. So the stream composites on its own thread.
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "Platform/Image.h"

namespace bench {

struct RenderPathFigures {
    double fps = 0;
    double cpuPerFrameMs = 0;
};

namespace detail {

inline xcb_render_pictformat_t findFormat(xcb_connection_t* c, std::uint8_t depth, bool hasAlpha) {
    xcb_render_pictformat_t found = 0;
    auto* r = xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
    if (!r) return 0;
    for (auto it = xcb_render_query_pict_formats_formats_iterator(r); it.rem; xcb_render_pictforminfo_next(&it)) {
        const auto& f = *it.data;
        if (f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == depth && f.direct.red_shift == 16 &&
            f.direct.green_shift == 8 && f.direct.blue_shift == 0 && (f.direct.alpha_mask != 0) == hasAlpha) {
            found = f.id;
            break;
        }
    }
    std::free(r);
    return found;
}

inline double cpuSeconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace detail

// Composes `bottomToTop` (top-level windows of a display without a window manager) at 60 frames a
// second whenever one of them changed, for `duration`. With onlyDamaged, only the changed windows'
// rectangles are composed and read; otherwise the whole screen each time. `serverCpu` gives the X
// server's CPU seconds so far. Every frame ends up in a reused 1920x1080 image, as a frame would.
template <class ServerCpu>
RenderPathFigures measureRenderPath(const std::string& display, const std::vector<xcb_window_t>& bottomToTop,
                                    bool onlyDamaged, std::chrono::seconds duration, ServerCpu serverCpu) {
    constexpr int kWidth = 1920, kHeight = 1080;
    RenderPathFigures figures;
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) return figures;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    std::free(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    xcb_composite_redirect_subwindows(c, screen->root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    const xcb_render_pictformat_t format24 = detail::findFormat(c, 24, false);
    const xcb_render_pictformat_t format32 = detail::findFormat(c, 32, true);

    const xcb_pixmap_t target = xcb_generate_id(c);
    xcb_create_pixmap(c, 32, target, screen->root, kWidth, kHeight);
    const xcb_render_picture_t targetPicture = xcb_generate_id(c);
    xcb_render_create_picture(c, targetPicture, target, format32, 0, nullptr);

    struct Window {
        xcb_window_t id;
        xcb_rectangle_t rect;
        xcb_pixmap_t pixmap;
        xcb_render_picture_t picture;
        xcb_damage_damage_t damage;
        bool isDamaged = true;
    };
    std::vector<Window> windows;
    for (const xcb_window_t w : bottomToTop) {
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        if (!g) continue;
        Window window{w, {g->x, g->y, g->width, g->height}, xcb_generate_id(c), xcb_generate_id(c),
                      xcb_generate_id(c)};
        std::free(g);
        xcb_composite_name_window_pixmap(c, w, window.pixmap);
        xcb_render_create_picture(c, window.picture, window.pixmap, format24, 0, nullptr);
        xcb_damage_create(c, window.damage, w, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        windows.push_back(window);
    }

    const std::size_t segmentSize = std::size_t(kWidth) * kHeight * 4;
    const int shmid = shmget(IPC_PRIVATE, segmentSize, IPC_CREAT | 0600);
    auto* memory = static_cast<std::uint8_t*>(shmat(shmid, nullptr, 0));
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    xcb_shm_attach(c, segment, std::uint32_t(shmid), 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    shmctl(shmid, IPC_RMID, nullptr);

    qm::Image frame = qm::Image::make(kWidth, kHeight);
    std::vector<xcb_rectangle_t> changed;
    long frames = 0;
    rusage self0{};
    getrusage(RUSAGE_SELF, &self0);
    const double server0 = serverCpu();
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    bool isFirst = true;
    while (std::chrono::steady_clock::now() - start < duration) {
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == damageExt->first_event + XCB_DAMAGE_NOTIFY) {
                const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                for (auto& w : windows) {
                    if (w.id == d->drawable) w.isDamaged = true;
                }
            }
            std::free(e);
        }
        changed.clear();
        for (auto& w : windows) {
            if (!w.isDamaged) continue;
            w.isDamaged = false;
            xcb_damage_subtract(c, w.damage, XCB_NONE, XCB_NONE);
            changed.push_back(w.rect);
        }
        if (changed.empty()) continue;
        if (!onlyDamaged || isFirst) changed.assign(1, xcb_rectangle_t{0, 0, kWidth, kHeight});
        isFirst = false;
        xcb_render_set_picture_clip_rectangles(c, targetPicture, 0, 0, std::uint32_t(changed.size()), changed.data());
        const xcb_render_color_t clear{0, 0, 0, 0};
        xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, targetPicture, clear, std::uint32_t(changed.size()),
                                   changed.data());
        for (const auto& w : windows) {
            xcb_render_composite(c, XCB_RENDER_PICT_OP_OVER, w.picture, XCB_NONE, targetPicture, 0, 0, 0, 0, w.rect.x,
                                 w.rect.y, w.rect.width, w.rect.height);
        }
        // Each changed rectangle read once, then copied into the frame.
        std::size_t offset = 0;
        std::vector<xcb_shm_get_image_cookie_t> cookies;
        for (const auto& r : changed) {
            cookies.push_back(xcb_shm_get_image(c, target, r.x, r.y, r.width, r.height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                segment, std::uint32_t(offset)));
            offset += std::size_t(r.width) * r.height * 4;
        }
        offset = 0;
        for (std::size_t i = 0; i < changed.size(); ++i) {
            std::free(xcb_shm_get_image_reply(c, cookies[i], nullptr));
            const auto& r = changed[i];
            for (int y = 0; y < r.height; ++y) {
                std::memcpy(frame.pixels.data() + std::size_t(r.y + y) * frame.bytesPerRow + std::size_t(r.x) * 4,
                            memory + offset + std::size_t(y) * r.width * 4, std::size_t(r.width) * 4);
            }
            offset += std::size_t(r.width) * r.height * 4;
        }
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage self1{};
    getrusage(RUSAGE_SELF, &self1);
    const double cpu = detail::cpuSeconds(self1) - detail::cpuSeconds(self0) + serverCpu() - server0;
    figures.fps = double(frames) / seconds;
    figures.cpuPerFrameMs = frames > 0 ? cpu * 1000 / double(frames) : 0;
    xcb_disconnect(c);
    shmdt(memory);
    return figures;
}

}  // namespace bench
