/*
 * Looks at an X display from outside, over a connection of its own, to find out which windows
 * exist, where they are, what they show and what each client holds on the server. Every query is a
 * request followed by a blocking wait for its reply. Windows can vanish between two requests, so a
 * missing reply counts as "not there" and becomes an empty optional or a skipped entry. Most
 * window searches start from viewableWindows() and filter its result by title or process.
 */
#include "Support/X11/DisplayProbe.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/res.h>

namespace qm::test {

namespace {

// XCB allocates replies with malloc, so they must go back through free, not delete.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A null reply is fine: unique_ptr does not call its deleter for null.
template <typename T>
Reply<T> own(T* reply) {
    return Reply<T>(reply, &std::free);
}

}  // namespace

std::unique_ptr<DisplayProbe> DisplayProbe::connect(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns an object even when it fails, and that object still has to be
    // disconnected.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    // Both extensions expect a client to announce its version before other requests. Composite
    // supplies the window pixmaps for readPixels(), and version 1.2 of the resource extension the
    // process lookup in clientBases(). If either does not answer, there is no probe.
    auto composite = own(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    auto res = own(xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
    if (!composite || !res) {
        xcb_disconnect(c);
        return nullptr;
    }
    // The iterator starts at the first screen, so windows on other screens of the display are not
    // searched.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    return std::unique_ptr<DisplayProbe>(new DisplayProbe(c, root));
}

DisplayProbe::~DisplayProbe() { xcb_disconnect(c_); }

// Creates the atom if the server lacks it, and caches the answer to save a round trip for each
// window. A failed request is cached as XCB_ATOM_NONE too.
xcb_atom_t DisplayProbe::atom(const std::string& name) {
    if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
    auto r = own(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(name.size()), name.c_str()), nullptr));
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    atoms_[name] = a;
    return a;
}

// Walks the tree with a stack instead of recursion. The root is a starting point and not a result,
// and the order does not reflect stacking across the tree.
std::vector<xcb_window_t> DisplayProbe::viewableWindows() {
    std::vector<xcb_window_t> result;
    std::vector<xcb_window_t> pending = {root_};
    while (!pending.empty()) {
        const xcb_window_t parent = pending.back();
        pending.pop_back();
        auto tree = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, parent), nullptr));
        if (!tree) continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int n = xcb_query_tree_children_length(tree.get());
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        // All requests go out before the first reply is awaited, so fifty children cost about one
        // round trip rather than fifty.
        for (int i = 0; i < n; ++i) cookies.push_back(xcb_get_window_attributes(c_, children[i]));
        for (int i = 0; i < n; ++i) {
            auto attributes = own(xcb_get_window_attributes_reply(c_, cookies[std::size_t(i)], nullptr));
            // Skipping the whole subtree loses nothing, since a window is viewable only when all
            // its ancestors are mapped.
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            result.push_back(children[i]);
            pending.push_back(children[i]);
        }
    }
    return result;
}

std::optional<std::string> DisplayProbe::title(xcb_window_t window) {
    // The UTF-8 title comes first; the older property is the fallback and is accepted in any type,
    // as its encoding varies.
    for (const auto& [property, type] : {std::pair{atom("_NET_WM_NAME"), atom("UTF8_STRING")},
                                         std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_GET_PROPERTY_TYPE_ANY)}}) {
        // The length counts units of four bytes, so up to 16384 bytes of title are read.
        auto r = own(xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, property, type, 0, 4096), nullptr));
        if (r && r->format == 8 && r->type != XCB_ATOM_NONE)
            return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                               std::size_t(xcb_get_property_value_length(r.get())));
    }
    return std::nullopt;
}

std::vector<xcb_window_t> DisplayProbe::windowsTitled(const std::string& wanted) {
    std::vector<xcb_window_t> result;
    for (const xcb_window_t w : viewableWindows())
        if (title(w) == wanted) result.push_back(w);
    return result;
}

// Relies on the process number that clients set on their windows, so a window without that
// property is left out, child windows included.
std::vector<xcb_window_t> DisplayProbe::windowsOf(pid_t pid) {
    std::vector<xcb_window_t> result;
    for (const xcb_window_t w : viewableWindows())
        if (processID(w) == std::uint32_t(pid)) result.push_back(w);
    return result;
}

// Override-redirect windows bypass the window manager, as menus and tooltips usually do.
std::vector<xcb_window_t> DisplayProbe::overrideRedirectWindowsOf(pid_t pid) {
    std::vector<xcb_window_t> result;
    for (const xcb_window_t w : viewableWindows()) {
        auto attributes = own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
        if (attributes && attributes->override_redirect && processID(w) == std::uint32_t(pid)) result.push_back(w);
    }
    return result;
}

std::optional<DisplayProbe::Placement> DisplayProbe::placement(xcb_window_t window) {
    auto geometry = own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
    auto attributes = own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    // Geometry gives a position relative to the parent, which may be a window manager's frame.
    // Translating the window's own 0, 0 to the root gives its place on the screen.
    auto origin =
        own(xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr));
    if (!geometry || !attributes || !origin) return std::nullopt;
    return Placement{origin->dst_x, origin->dst_y, geometry->width, geometry->height,
                     attributes->map_state == XCB_MAP_STATE_VIEWABLE};
}

std::optional<std::uint32_t> DisplayProbe::processID(xcb_window_t window) {
    auto r = own(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // Accepts exactly one 32-bit value; a missing property or one of another shape counts as no
    // process number.
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) != 4) return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
}

// Reads the window's own off-screen storage instead of the screen, so other windows on top of it
// do not appear in the result.
std::optional<RgbImage> DisplayProbe::readPixels(xcb_window_t window) {
    // Redirection is requested once per window and lasts until this connection closes. It must
    // come before the pixmap is named, as a window that is not redirected has none to name.
    if (redirected_.insert(window).second) {
        // Another client's automatic redirection does not keep ours from being added.
        xcb_composite_redirect_window(c_, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    }
    auto geometry = own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
    if (!geometry) return std::nullopt;
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_composite_name_window_pixmap(c_, window, pixmap);
    xcb_generic_error_t* error = nullptr;
    auto image = own(xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, geometry->width, geometry->height, ~0u),
        &error));
    std::free(error);
    // Gives up this name for the storage; the window keeps using it.
    xcb_free_pixmap(c_, pixmap);
    if (!image) return std::nullopt;
    // A 100 x 80 window needs 8000 * 4 = 32000 bytes; at 16 bits a pixel it would supply 16000 and
    // be refused below.
    const std::size_t count = std::size_t(geometry->width) * geometry->height;
    if (std::size_t(xcb_get_image_data_length(image.get())) < count * 4) return std::nullopt;  // not 32 bits a pixel
    RgbImage result{geometry->width, geometry->height, std::vector<std::uint32_t>(count)};
    std::memcpy(result.pixels.data(), xcb_get_image_data(image.get()), count * 4);
    // Drops the top byte, which is alpha or padding depending on the window's depth, so that equal
    // colours compare equal.
    for (auto& p : result.pixels) p &= 0xffffffu;
    return result;
}

// Client 0 in the request means every client, and the replies are then filtered by process. A
// process with several connections has several bases.
std::vector<std::uint32_t> DisplayProbe::clientBases(pid_t pid) {
    const xcb_res_client_id_spec_t all{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto ids = own(xcb_res_query_client_ids_reply(c_, xcb_res_query_client_ids(c_, 1, &all), nullptr));
    std::vector<std::uint32_t> bases;
    if (!ids) return bases;
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if (it.data->length != 4) continue;
        const std::uint32_t value = *xcb_res_client_id_value_value(it.data);
        if (pid_t(value) == pid) bases.push_back(it.data->spec.client);
    }
    return bases;
}

std::vector<std::uint32_t> DisplayProbe::monitorIDs() {
    std::vector<std::uint32_t> ids;
    auto r = own(xcb_randr_get_monitors_reply(c_, xcb_randr_get_monitors(c_, root_, 1), nullptr));
    if (!r) return ids;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const bool hasOutput = xcb_randr_monitor_info_outputs_length(it.data) > 0;
        // Prefers the first output's number and falls back to the monitor's name atom when it has
        // no output.
        ids.push_back(hasOutput ? xcb_randr_monitor_info_outputs(it.data)[0] : it.data->name);
    }
    return ids;
}

// Adds up the counts of all the process's connections by type name: 3 windows on one and 4 on
// another give WINDOW = 7. A process without connections gives an empty map.
std::map<std::string, std::uint32_t> DisplayProbe::clientResources(pid_t pid) {
    std::map<std::string, std::uint32_t> counts;
    for (const std::uint32_t base : clientBases(pid)) {
        auto r = own(xcb_res_query_client_resources_reply(c_, xcb_res_query_client_resources(c_, base), nullptr));
        if (!r) continue;
        for (auto it = xcb_res_query_client_resources_types_iterator(r.get()); it.rem; xcb_res_type_next(&it)) {
            auto name = own(xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, it.data->resource_type), nullptr));
            if (!name) continue;
            counts[std::string(xcb_get_atom_name_name(name.get()), std::size_t(xcb_get_atom_name_name_length(name.get())))] +=
                it.data->count;
        }
    }
    return counts;
}

}  // namespace qm::test
