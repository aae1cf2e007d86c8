// The Output window holds only what the program drew, from the moment the server maps it and
// whenever it grows: a reader that redirects every window through Composite before the program
// starts, as a meeting application may, reads it at each MapNotify and as fast as it can after a
// change, with and without a window manager. It is mapped parked, on no screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include "AcceptanceDesktop.h"
#include "AcceptanceScenes.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

template <typename T>
std::unique_ptr<T, decltype(&std::free)> own(T* p) {
    return {p, &std::free};
}

// A client of its own that redirects every top-level window from the start and hears every map.
class EarlyReader {
public:
    explicit EarlyReader(const std::string& display) {
        c_ = xcb_connect(display.c_str(), nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        std::free(xcb_composite_query_version_reply(c_, xcb_composite_query_version(c_, 0, 4), nullptr));
        xcb_composite_redirect_subwindows(c_, root_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &events);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~EarlyReader() { xcb_disconnect(c_); }

    // The top-level windows mapped since the last call.
    std::vector<xcb_window_t> mapped() {
        std::vector<xcb_window_t> windows;
        while (auto event = own(xcb_poll_for_event(c_))) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                windows.push_back(reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window);
        }
        return windows;
    }

    // `client`'s pixels as they lie in the pixmap of its top-level window `top` (the client itself
    // or a window manager's frame around it), and where the top-level is on the root.
    struct Reading {
        RgbImage image;
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::optional<Reading> read(xcb_window_t top, xcb_window_t client) {
        auto topGeometry = own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, top), nullptr));
        auto clientGeometry = own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, client), nullptr));
        auto offset = own(xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, client, top, 0, 0), nullptr));
        if (!topGeometry || !clientGeometry || !offset) return std::nullopt;
        const xcb_pixmap_t pixmap = xcb_generate_id(c_);
        xcb_composite_name_window_pixmap(c_, top, pixmap);
        auto image = own(xcb_get_image_reply(c_,
                                             xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, offset->dst_x,
                                                           offset->dst_y, clientGeometry->width,
                                                           clientGeometry->height, ~0u),
                                             nullptr));
        xcb_free_pixmap(c_, pixmap);
        if (!image) return std::nullopt;
        const std::size_t count = std::size_t(clientGeometry->width) * clientGeometry->height;
        if (std::size_t(xcb_get_image_data_length(image.get())) < count * 4) return std::nullopt;
        Reading reading{{clientGeometry->width, clientGeometry->height, std::vector<std::uint32_t>(count)},
                        topGeometry->x, topGeometry->y, topGeometry->width, topGeometry->height};
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        for (std::size_t i = 0; i < count; ++i) reading.image.pixels[i] = pixels[i] & 0xffffffu;
        return reading;
    }

    std::vector<xcb_window_t> children(xcb_window_t window) {
        auto tree = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr));
        if (!tree) return {};
        const xcb_window_t* list = xcb_query_tree_children(tree.get());
        return {list, list + xcb_query_tree_children_length(tree.get())};
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

class OutputFirstPixelsAcceptance : public ::testing::TestWithParam<Manager> {};

// Our windows at first launch: the control window, the Output window and the preview panel (which
// is made before its level is set, so Qt would put a new X window behind it when it is first shown).
TEST_P(OutputFirstPixelsAcceptance, FromTheirFirstMapOurWindowsHoldNothingOfTheScreenAndTheOutputWindowLiesOnNoScreen) {
    std::string why;
    auto desktop = AcceptanceDesktop::start(GetParam(), why);
    ASSERT_TRUE(desktop) << why;
    // Below everything the program opens: any pixel of it in the Output window is a copy of the screen.
    ASSERT_TRUE(desktop->addSample({kPlum, colour::plum, "1920x1080+0+0", 1, false, std::nullopt}));
    EarlyReader reader(desktop->display());
    ASSERT_TRUE(desktop->startProgram());
    const auto pid = std::uint32_t(desktop->program()->pid());

    // A window of ours inside a mapped top-level (the top-level itself, or a child of a frame), and its title.
    const auto oursIn = [&](xcb_window_t top) -> std::pair<xcb_window_t, std::string> {
        std::vector<xcb_window_t> candidates = {top};
        for (const xcb_window_t child : reader.children(top)) candidates.push_back(child);
        for (const xcb_window_t w : candidates) {
            if (desktop->probe().processID(w) != pid) continue;
            if (auto title = desktop->probe().title(w)) return {w, *title};
        }
        return {0, ""};
    };
    struct Watched {
        xcb_window_t top = 0, window = 0;
        std::string title;
        int maps = 0, readings = 0;
        std::chrono::steady_clock::time_point firstMap;
    };
    std::map<xcb_window_t, Watched> watched;  // by the window of ours
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool failed = false;
    while (std::chrono::steady_clock::now() < deadline && !failed) {
        for (const xcb_window_t top : reader.mapped()) {
            const auto [window, title] = oursIn(top);
            if (!window) continue;
            Watched& w = watched[window];
            if (!w.maps) w.firstMap = std::chrono::steady_clock::now();
            w.top = top, w.window = window, w.title = title, ++w.maps;
        }
        bool reading = false;
        for (auto& [window, w] : watched) {
            if (std::chrono::steady_clock::now() - w.firstMap > 2s) continue;
            reading = true;
            const auto r = reader.read(w.top, window);
            if (!r) continue;
            ++w.readings;
            const std::size_t copied = r->image.count(colour::plum, kAbsentTolerance);
            if (copied) {
                ADD_FAILURE() << "\"" << w.title << "\", reading " << w.readings << " after map " << w.maps
                              << ", holds " << copied << " pixels of the window below; saved as "
                              << desktop->saveImage(r->image, "copied");
                failed = true;
            }
            const bool onAScreen = r->x < 1920 && r->y < 1080 && r->x + r->width > 0 && r->y + r->height > 0;
            if (w.title == AcceptanceDesktop::kOutputTitle && onAScreen) {
                ADD_FAILURE() << "reading " << w.readings << " after map " << w.maps << ": the Output window is at "
                              << r->x << "," << r->y << " " << r->width << "x" << r->height << ", on the screen";
                failed = true;
            }
        }
        // Every window of ours has been read for two seconds from its first map.
        const auto has = [&](const std::string& title) {
            return std::any_of(watched.begin(), watched.end(), [&](const auto& e) { return e.second.title == title; });
        };
        if (!reading && has(AcceptanceDesktop::kOutputTitle) && has("Quillomere Preview")) break;
        std::this_thread::sleep_for(2ms);
    }
    for (const char* title : {AcceptanceDesktop::kControlTitle, AcceptanceDesktop::kOutputTitle, "Quillomere Preview"}) {
        const auto it = std::find_if(watched.begin(), watched.end(), [&](const auto& e) { return e.second.title == title; });
        ASSERT_NE(it, watched.end()) << "\"" << title << "\" never came; the program's log:\n"
                                     << desktop->program()->log();
        if (!failed) {
            // A sanitizer build on a busy machine reads a few times only.
            EXPECT_GE(it->second.readings, 3) << title;
        }
    }
}

// Shown with the Dynamic frame, the Output window grows with the shared window; what each growth
// adds holds nothing of the screen below either, read as fast as the reader can from the change on.
TEST_P(OutputFirstPixelsAcceptance, WhatEachGrowthAddsHoldsNothingOfTheScreen) {
    std::string why;
    auto desktop = AcceptanceDesktop::start(GetParam(), why);
    ASSERT_TRUE(desktop) << why;
    ASSERT_TRUE(desktop->addSample({kPlum, colour::plum, "1920x1080+0+0", 1, false, std::nullopt}));
    SampleClient* lime = desktop->addSample({kLime, colour::lime, "400x300+300+300", 1, false, std::nullopt});
    ASSERT_TRUE(lime);
    PersistedAppState state;
    state.policy.allowList.applications = {sampleApplication(kLime)};
    state.outputFrameMode = OutputFrameMode::dynamic;
    desktop->writeState(state);
    EarlyReader reader(desktop->display());
    ASSERT_TRUE(desktop->launch(why)) << why;
    const xcb_window_t output = desktop->outputWindow();
    // The header's pill centres the Output window.
    ASSERT_TRUE(desktop->xdotool(
        {"mousemove", "--window", std::to_string(desktop->controlWindow()), "--sync", "345", "23", "click", "1"}));
    ASSERT_TRUE(desktop->xdotool({"mousemove", "--sync", "5", "5"}));
    xcb_window_t top = output;
    for (xcb_window_t w = output;;) {  // the window manager's frame, when there is one
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(desktop->probe().connection(), xcb_query_tree(desktop->probe().connection(), w),
                                 nullptr),
            &std::free);
        ASSERT_TRUE(tree);
        if (tree->parent == tree->root) break;
        top = w = tree->parent;
    }
    const auto shows = [&](std::uint32_t colour) {
        const auto reading = reader.read(top, output);
        return reading && reading->x < 1920 && reading->image.count(colour, kAbsentTolerance) > 1000;
    };
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!shows(colour::lime) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(shows(colour::lime)) << "the centred Output window does not show the shared window";

    // Wider, then taller, then wider again: each step grows the window one way.
    for (const char* size : {"1000 300", "400 600", "1200 400"}) {
        SCOPED_TRACE(size);
        const auto before = reader.read(top, output);
        ASSERT_TRUE(before);
        ASSERT_NE(lime->execute(std::string("resize @0 ") + size).rfind("error", 0), 0u);
        bool grew = false;
        // The frame follows the catalog, which comes about every 2 s.
        const auto until = std::chrono::steady_clock::now() + 3500ms;
        while (std::chrono::steady_clock::now() < until) {
            const auto reading = reader.read(top, output);
            if (!reading) continue;
            grew = grew || reading->image.width > before->image.width || reading->image.height > before->image.height;
            const std::size_t copied = reading->image.count(colour::plum, kAbsentTolerance);
            if (copied) {
                ADD_FAILURE() << reading->image.width << "x" << reading->image.height << " holds " << copied
                              << " pixels of the window below; saved as "
                              << desktop->saveImage(reading->image, "grown");
                return;
            }
        }
        EXPECT_TRUE(grew) << "the Output window did not grow from " << before->image.width << "x"
                          << before->image.height;
    }
}

INSTANTIATE_TEST_SUITE_P(, OutputFirstPixelsAcceptance, ::testing::Values(Manager::none, Manager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
