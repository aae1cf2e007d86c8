// quillomere-sample-app: a plain X11 client whose windows tests, benchmarks and scripts/run put on a
// display. Every pixel of its windows is one known colour, so a captured frame tells whose window it
// shows.
//
//   quillomere-sample-app --title T --color RRGGBB [--animate] [--animate-all] [--geometry WxH+X+Y]
//                         [--windows N] [--bar-color RRGGBB] [--exit-on-eof]
//                         [--no-background [--paint-after MS]]
//
// Window 0 is titled T, window i > 0 "T i"; each further window sits 40 pixels lower and to the right.
// --windows 0 starts with none, for a client whose windows come by command.
// Every top-level window carries WM_NAME, _NET_WM_NAME, WM_CLASS ("quillomere-sample", T),
// WM_CLIENT_MACHINE and _NET_WM_PID. --animate repaints every window at 60 Hz with a vertical bar
// (--bar-color, by default the colour's complement) sliding across it. --animate-all repaints them at
// 60 Hz with stripes of the colour, the bar colour and their mean moving across the whole window, so
// every pixel changes every frame (a few fill requests a frame: cheap for this client).
// --no-background makes windows without a background, as many toolkits do: the server paints nothing
// in them, and the program fills each with its colour itself MS milliseconds (0 by default) after
// every Expose, so until then a new window holds whatever the server left in it.
//
// The windows are mapped (and, under a window manager, managed) before the first command is read.
// Commands, one a line on stdin; each is answered by exactly one line on stdout: a window id, "ok",
// or "error <why>". A window is named by its id (decimal or 0x hex) or by @i, the i-th window this
// process made (counting from 0, in creation order, destroyed ones included).
//
//   ids                               the ids of this process's live windows, in creation order
//   new WxH+X+Y [title...]            a new top-level window of the colour, mapped; its id
//   popup WxH+X+Y RRGGBB              an override-redirect window (a menu); its id
//   tooltip WxH+X+Y RRGGBB            an override-redirect window typed as a tooltip; its id
//   child PARENT WxH+X+Y RRGGBB       a mapped child of PARENT, which may be another process's
//                                     window (embedding); its id
//   reparent W PARENT X Y             puts W inside PARENT at X,Y
//   move W X Y | resize W WIDTH HEIGHT | raise W | lower W | map W | unmap W | destroy W
//   color W RRGGBB                    repaints W in another colour
//   shape W X Y WIDTH HEIGHT...       cuts W down to those rectangles of it (its bounding shape)
//   title W text...                   renames W
//   class W NAME                      gives W the WM_CLASS ("quillomere-sample", NAME)
//   focus W                           asks for W to become the active window
//   sync                              answers once the server has handled everything before it
//   quit                              leaves (the windows go with the connection)
//
// When stdin ends the program keeps its windows up (scripts start it in the background with no
// input) unless --exit-on-eof is given. It leaves when the X connection breaks.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Geometry {
    int width = 320, height = 240, x = 40, y = 40;
};

std::optional<Geometry> parseGeometry(const std::string& text) {
    Geometry g;
    char sx = 0, sy = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c%d%c%d", &g.width, &g.height, &sx, &g.x, &sy, &g.y) != 6) return {};
    if ((sx != '+' && sx != '-') || (sy != '+' && sy != '-') || g.width <= 0 || g.height <= 0) return {};
    if (sx == '-') g.x = -g.x;
    if (sy == '-') g.y = -g.y;
    return g;
}

std::optional<std::uint32_t> parseColor(const std::string& text) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return {};
    return std::uint32_t(std::stoul(text, nullptr, 16));
}

struct Window {
    xcb_window_t id = 0;
    std::uint32_t color = 0;
    int width = 0, height = 0;
    bool topLevel = false;
    bool alive = true;
    std::optional<Clock::time_point> paintAt{};  // without a background: when it fills itself next
};

class SampleApp {
public:
    SampleApp(xcb_connection_t* c, std::string title, std::uint32_t color, std::uint32_t barColor, bool animate)
        : c_(c), screen_(xcb_setup_roots_iterator(xcb_get_setup(c)).data), title_(std::move(title)), color_(color),
          barColor_(barColor), animate_(animate) {
        gc_ = xcb_generate_id(c_);
        xcb_create_gc(c_, gc_, screen_->root, 0, nullptr);
        for (auto d = xcb_screen_allowed_depths_iterator(screen_); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == screen_->root_visual) visual_ = *v.data;
        for (const char* name : {"UTF8_STRING", "_NET_WM_NAME", "_NET_WM_PID", "WM_PROTOCOLS", "WM_DELETE_WINDOW",
                                 "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_TOOLTIP",
                                 "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_ACTIVE_WINDOW"})
            atoms_[name] = intern(name);
    }

    xcb_window_t createTopLevel(const Geometry& g, const std::string& title) {
        const xcb_window_t w = makeWindow(screen_->root, g, color_, false);
        setTitle(w, title);
        setClass(w, title_);
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                            std::uint32_t(std::strlen(host)), host);
        const std::uint32_t pid = std::uint32_t(getpid());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atoms_["_NET_WM_PID"], XCB_ATOM_CARDINAL, 32, 1, &pid);
        const xcb_atom_t protocols[] = {atoms_["WM_DELETE_WINDOW"]};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atoms_["WM_PROTOCOLS"], XCB_ATOM_ATOM, 32, 1, protocols);
        // A program-given position and size, so a window manager keeps them.
        std::uint32_t hints[18] = {};
        hints[0] = 1 | 2 | 4 | 8;  // USPosition | USSize | PPosition | PSize
        hints[1] = std::uint32_t(g.x);
        hints[2] = std::uint32_t(g.y);
        hints[3] = std::uint32_t(g.width);
        hints[4] = std::uint32_t(g.height);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        windows_.back().topLevel = true;
        xcb_map_window(c_, w);
        return w;
    }

    xcb_window_t createOverride(const Geometry& g, std::uint32_t color, const char* type) {
        const xcb_window_t w = makeWindow(screen_->root, g, color, true);
        const xcb_atom_t value = atoms_[type];
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atoms_["_NET_WM_WINDOW_TYPE"], XCB_ATOM_ATOM, 32, 1,
                            &value);
        xcb_map_window(c_, w);
        return w;
    }

    // Waits until the windows are viewable (a window manager may take a while to map them).
    void waitMapped(std::vector<xcb_window_t> pending) {
        xcb_flush(c_);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!pending.empty() && Clock::now() < deadline) {
            std::erase_if(pending, [&](xcb_window_t w) { return viewable(w); });
            if (!pending.empty()) pump(10);
        }
    }

    std::string execute(const std::string& line) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        if (name.empty()) return "error empty command";
        if (name == "ids") {
            std::string out;
            for (const auto& w : windows_)
                if (w.alive) out += (out.empty() ? "" : " ") + std::to_string(w.id);
            return out;
        }
        if (name == "sync") return roundTrip(), "ok";
        if (name == "new" || name == "popup" || name == "tooltip") {
            std::string geometry, rest;
            in >> geometry;
            const auto g = parseGeometry(geometry);
            if (!g) return "error geometry";
            std::getline(in >> std::ws, rest);
            xcb_window_t w;
            if (name == "new") {
                w = createTopLevel(*g, rest.empty() ? title_ + " " + std::to_string(windows_.size()) : rest);
            } else {
                const auto color = parseColor(rest);
                if (!color) return "error color";
                w = createOverride(*g, *color,
                                   name == "popup" ? "_NET_WM_WINDOW_TYPE_POPUP_MENU" : "_NET_WM_WINDOW_TYPE_TOOLTIP");
            }
            waitMapped({w});
            return std::to_string(w);
        }
        std::string first;
        in >> first;
        const auto w = windowNamed(first);
        if (!w) return "error window";
        if (name == "child") {
            std::string geometry, colorText;
            in >> geometry >> colorText;
            const auto g = parseGeometry(geometry);
            const auto color = parseColor(colorText);
            if (!g || !color) return "error arguments";
            const xcb_window_t child = makeWindow(*w, *g, *color, false);
            xcb_map_window(c_, child);
            roundTrip();
            return std::to_string(child);
        }
        if (name == "reparent") {
            std::string parentName;
            int x = 0, y = 0;
            in >> parentName >> x >> y;
            const auto parent = windowNamed(parentName);
            if (!parent || !in) return "error arguments";
            xcb_reparent_window(c_, *w, *parent, std::int16_t(x), std::int16_t(y));
            return roundTrip(), "ok";
        }
        if (name == "title") {
            std::string text;
            std::getline(in >> std::ws, text);
            setTitle(*w, text);
            return roundTrip(), "ok";
        }
        if (name == "class") {
            std::string text;
            in >> text;
            if (text.empty()) return "error arguments";
            setClass(*w, text);
            return roundTrip(), "ok";
        }
        if (name == "color") {
            std::string colorText;
            in >> colorText;
            const auto color = parseColor(colorText);
            if (!color) return "error color";
            auto* known = find(*w);
            if (known) known->color = *color;
            if (hasNoBackground_ && known) {
                fill(*known);
            } else {
                const std::uint32_t v[] = {pixel(*color)};
                xcb_change_window_attributes(c_, *w, XCB_CW_BACK_PIXEL, v);
                xcb_clear_area(c_, 0, *w, 0, 0, 0, 0);
            }
            return roundTrip(), "ok";
        }
        if (name == "focus") {
            xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, *w, XCB_CURRENT_TIME);
            // A window manager takes activation requests from a pager (source 2) at face value.
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = *w;
            message.type = atoms_["_NET_ACTIVE_WINDOW"];
            message.data.data32[0] = 2;
            xcb_send_event(c_, 0, screen_->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
            return roundTrip(), "ok";
        }
        if (name == "map" || name == "unmap" || name == "raise" || name == "lower" || name == "destroy") {
            if (name == "map") xcb_map_window(c_, *w);
            if (name == "unmap") xcb_unmap_window(c_, *w);
            if (name == "destroy") {
                xcb_destroy_window(c_, *w);
                if (auto* known = find(*w)) known->alive = false;
            }
            if (name == "raise" || name == "lower") {
                const std::uint32_t v[] = {name == "raise" ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW};
                xcb_configure_window(c_, *w, XCB_CONFIG_WINDOW_STACK_MODE, v);
            }
            return roundTrip(), "ok";
        }
        if (name == "shape") {
            std::vector<xcb_rectangle_t> rects;
            for (long x = 0, y = 0, width = 0, height = 0; in >> x >> y >> width >> height;) {
                if (width <= 0 || height <= 0) return "error arguments";
                rects.push_back({std::int16_t(x), std::int16_t(y), std::uint16_t(width), std::uint16_t(height)});
            }
            if (rects.empty()) return "error arguments";
            xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, *w, 0, 0,
                                 std::uint32_t(rects.size()), rects.data());
            return roundTrip(), "ok";
        }
        if (name == "move" || name == "resize") {
            long a = 0, b = 0;
            in >> a >> b;
            if (!in || (name == "resize" && (a <= 0 || b <= 0))) return "error arguments";
            const std::uint32_t v[] = {std::uint32_t(a), std::uint32_t(b)};
            xcb_configure_window(c_, *w,
                                 name == "move" ? XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y
                                                : XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 v);
            return roundTrip(), "ok";
        }
        return "error unknown command";
    }

    // Handles what the server sent; false once the connection is gone.
    bool pump(int timeoutMs) {
        if (xcb_connection_has_error(c_)) return false;
        pollfd pfd{xcb_get_file_descriptor(c_), POLLIN, 0};
        poll(&pfd, 1, timeoutMs);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            handle(event);
            std::free(event);
        }
        return !xcb_connection_has_error(c_);
    }

    void animateAll() { animateAll_ = animate_ = true; }
    void paintWithoutBackground(int delayMs) {
        hasNoBackground_ = true;
        paintDelay_ = std::chrono::milliseconds(delayMs);
    }

    // Fills the windows without background whose time came; how long until the next is due.
    int paintExposed() {
        const auto now = Clock::now();
        std::optional<Clock::time_point> next;
        for (auto& w : windows_) {
            if (!w.paintAt || !w.alive) continue;
            if (*w.paintAt <= now) {
                fill(w);
                w.paintAt.reset();
                xcb_flush(c_);
            } else if (!next || *w.paintAt < *next) {
                next = w.paintAt;
            }
        }
        if (!next) return 1000;
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count()) + 1;
    }

    // Moves the bars on; how long until the next repaint is due.
    int animate() {
        if (!animate_) return 1000;
        const auto now = Clock::now();
        if (now >= nextFrame_) {
            const double seconds = std::chrono::duration<double>(now - start_).count();
            for (const auto& w : windows_)
                if (w.alive) animateAll_ ? paintStripes(w) : paint(w, seconds);
            stripeFrame_ = (stripeFrame_ + 1) % 3;
            xcb_flush(c_);
            nextFrame_ = now + std::chrono::microseconds(16667);
        }
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame_ - now).count()) + 1;
    }

private:
    xcb_atom_t intern(const char* name) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    xcb_window_t makeWindow(xcb_window_t parent, const Geometry& g, std::uint32_t color, bool overrideRedirect) {
        const xcb_window_t w = xcb_generate_id(c_);
        const std::uint32_t values[] = {pixel(color), overrideRedirect ? 1u : 0u,
                                        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        const std::uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, parent, std::int16_t(g.x), std::int16_t(g.y),
                          std::uint16_t(g.width), std::uint16_t(g.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, hasNoBackground_ ? mask & ~XCB_CW_BACK_PIXEL : mask,
                          hasNoBackground_ ? values + 1 : values);
        windows_.push_back(Window{w, color, g.width, g.height});
        return w;
    }

    // The pixel value of an RGB colour in the screen's visual, so a 16- or 30-bit screen shows it too.
    std::uint32_t pixel(std::uint32_t rgb) const {
        if (visual_.red_mask == 0xff0000 && visual_.green_mask == 0xff00 && visual_.blue_mask == 0xff) return rgb;
        const auto scale = [](std::uint32_t value, std::uint32_t mask) {
            if (!mask) return 0u;
            const int shift = __builtin_ctz(mask);
            const std::uint32_t top = mask >> shift;
            return ((value * top + 127) / 255) << shift;
        };
        return scale(rgb >> 16 & 0xff, visual_.red_mask) | scale(rgb >> 8 & 0xff, visual_.green_mask) |
               scale(rgb & 0xff, visual_.blue_mask);
    }

    void setClass(xcb_window_t w, const std::string& name) {
        const std::string wmClass = std::string("quillomere-sample") + '\0' + name + '\0';
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            std::uint32_t(wmClass.size()), wmClass.data());
    }

    void setTitle(xcb_window_t w, const std::string& title) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            std::uint32_t(title.size()), title.data());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atoms_["_NET_WM_NAME"], atoms_["UTF8_STRING"], 8,
                            std::uint32_t(title.size()), title.data());
    }

    std::optional<xcb_window_t> windowNamed(const std::string& text) {
        try {
            if (!text.empty() && text[0] == '@') {
                const std::size_t i = std::stoul(text.substr(1));
                if (i >= windows_.size()) return {};
                return windows_[i].id;
            }
            std::size_t used = 0;
            const unsigned long id = std::stoul(text, &used, 0);
            if (used != text.size() || id == 0) return {};
            return xcb_window_t(id);
        } catch (const std::exception&) {
            return {};
        }
    }

    Window* find(xcb_window_t id) {
        for (auto& w : windows_)
            if (w.id == id && w.alive) return &w;
        return nullptr;
    }

    bool viewable(xcb_window_t w) {
        auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
        const bool result = !r || r->map_state == XCB_MAP_STATE_VIEWABLE;  // a destroyed window waits no more
        std::free(r);
        return result;
    }

    void roundTrip() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    void fill(const Window& w) {
        const std::uint32_t foreground[] = {pixel(w.color)};
        xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, foreground);
        const xcb_rectangle_t all{0, 0, std::uint16_t(w.width), std::uint16_t(w.height)};
        xcb_poly_fill_rectangle(c_, w.id, gc_, 1, &all);
    }

    void paint(const Window& w, double seconds) {
        const std::uint32_t background[] = {pixel(w.color)};
        xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, background);
        const xcb_rectangle_t all{0, 0, std::uint16_t(w.width), std::uint16_t(w.height)};
        const int barWidth = std::max(4, w.width / 8);
        const int travel = w.width + barWidth;
        const int x = int(seconds * 240.0) % travel - barWidth;
        xcb_poly_fill_rectangle(c_, w.id, gc_, 1, &all);
        const std::uint32_t bar[] = {pixel(barColor_)};
        xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, bar);
        const xcb_rectangle_t rect{std::int16_t(x), 0, std::uint16_t(barWidth), std::uint16_t(w.height)};
        xcb_poly_fill_rectangle(c_, w.id, gc_, 1, &rect);
    }

    // Three stripe colours in turn, shifted one stripe a frame: every pixel differs from the frame before.
    void paintStripes(const Window& w) {
        constexpr int kStripe = 16;
        const std::uint32_t mean = ((w.color & 0xfefefeu) >> 1) + ((barColor_ & 0xfefefeu) >> 1);
        const std::uint32_t colors[] = {w.color, barColor_, mean};
        std::vector<xcb_rectangle_t> stripes[3];
        for (int i = 0, x = 0; x < w.width; ++i, x += kStripe)
            stripes[(i + stripeFrame_) % 3].push_back(
                {std::int16_t(x), 0, std::uint16_t(std::min(kStripe, w.width - x)), std::uint16_t(w.height)});
        for (int k = 0; k < 3; ++k) {
            xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &colors[k]);
            xcb_poly_fill_rectangle(c_, w.id, gc_, std::uint32_t(stripes[k].size()), stripes[k].data());
        }
    }

    void handle(xcb_generic_event_t* event) {
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (auto* w = find(e->window)) w->width = e->width, w->height = e->height;
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            if (auto* w = find(e->window)) w->alive = false;
            break;
        }
        case XCB_EXPOSE: {
            const auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
            auto* w = find(e->window);
            if (hasNoBackground_ && w && !w->paintAt) w->paintAt = Clock::now() + paintDelay_;
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (e->type == atoms_["WM_PROTOCOLS"] && e->data.data32[0] == atoms_["WM_DELETE_WINDOW"]) {
                xcb_destroy_window(c_, e->window);
                if (auto* w = find(e->window)) w->alive = false;
                xcb_flush(c_);
            }
            break;
        }
        default:
            break;
        }
    }

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    xcb_gcontext_t gc_ = 0;
    xcb_visualtype_t visual_{};
    std::string title_;
    std::uint32_t color_, barColor_;
    bool animate_;
    bool animateAll_ = false;
    bool hasNoBackground_ = false;
    Clock::duration paintDelay_{};
    int stripeFrame_ = 0;
    std::map<std::string, xcb_atom_t> atoms_;
    std::vector<Window> windows_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point nextFrame_ = Clock::now();
};

int usage() {
    std::cerr << "usage: quillomere-sample-app --title T --color RRGGBB [--animate] [--animate-all] "
                 "[--geometry WxH+X+Y] [--windows N] [--bar-color RRGGBB] [--exit-on-eof] "
                 "[--no-background [--paint-after MS]]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string title;
    std::optional<std::uint32_t> color, barColor;
    Geometry geometry;
    int count = 1;
    bool animate = false, exitOnEof = false;
    bool animateAll = false, noBackground = false;
    int paintAfter = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--animate") {
            animate = true;
        } else if (arg == "--animate-all") {
            animateAll = true;
        } else if (arg == "--no-background") {
            noBackground = true;
        } else if (arg == "--paint-after" && hasValue) {
            paintAfter = std::atoi(argv[++i]);
            if (paintAfter < 0) return usage();
        } else if (arg == "--exit-on-eof") {
            exitOnEof = true;
        } else if (arg == "--title" && hasValue) {
            title = argv[++i];
        } else if (arg == "--color" && hasValue) {
            if (!(color = parseColor(argv[++i]))) return usage();
        } else if (arg == "--bar-color" && hasValue) {
            if (!(barColor = parseColor(argv[++i]))) return usage();
        } else if (arg == "--geometry" && hasValue) {
            const auto g = parseGeometry(argv[++i]);
            if (!g) return usage();
            geometry = *g;
        } else if (arg == "--windows" && hasValue) {
            count = std::atoi(argv[++i]);
            if (count < 0) return usage();
        } else {
            return usage();
        }
    }
    if (title.empty() || !color) return usage();
    signal(SIGPIPE, SIG_IGN);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::cerr << "quillomere-sample-app: cannot open the display\n";
        xcb_disconnect(c);
        return 1;
    }
    int status = 0;
    {
        SampleApp app(c, title, *color, barColor.value_or(~*color & 0xffffffu), animate);
        if (animateAll) app.animateAll();
        if (noBackground) app.paintWithoutBackground(paintAfter);
        std::vector<xcb_window_t> made;
        for (int i = 0; i < count; ++i) {
            Geometry g = geometry;
            g.x += 40 * i;
            g.y += 40 * i;
            made.push_back(app.createTopLevel(g, i == 0 ? title : title + " " + std::to_string(i)));
        }
        app.waitMapped(made);

        bool reading = true;
        std::string buffer;
        for (;;) {
            pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
            // Events read along with a reply wait in the queue, where polling the socket does not see them.
            app.pump(0);
            poll(fds, reading ? 2 : 1, std::min(app.animate(), app.paintExposed()));
            if (!app.pump(0)) {
                status = 1;
                break;
            }
            if (reading && (fds[1].revents & POLLNVAL)) {
                reading = false;  // started with stdin closed
                if (exitOnEof) break;
            }
            if (!reading || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[4096];
            const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0) {
                reading = false;
                if (exitOnEof) break;
                continue;
            }
            buffer.append(chunk, std::size_t(n));
            bool quit = false;
            for (std::size_t end; !quit && (end = buffer.find('\n')) != std::string::npos;) {
                const std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                if (line == "quit") {
                    quit = true;
                    break;
                }
                const std::string answer = app.execute(line) + "\n";
                [[maybe_unused]] const auto written = write(STDOUT_FILENO, answer.data(), answer.size());
            }
            if (quit) break;
        }
    }
    xcb_disconnect(c);
    return status;
}
