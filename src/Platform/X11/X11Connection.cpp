/*
 * Opens a connection to an X server, finds out which extensions it offers at a usable version, and
 * words what is missing for the log and for the user. open() reaches the server and picks the
 * screen; the constructor then settles extensions, atoms and pixel formats, so a caller gets a
 * connection ready to use. The flags set there feed the missing-name list, from which both the
 * message and the log lines are built. The names already logged are shared by the whole process,
 * under a mutex.
 */
#include "Platform/X11/X11Connection.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/render.h>
#include <xcb/res.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <map>
#include <mutex>
#include <set>

#include "Platform/X11/XcbHandles.h"
#include "Runtime/Logger.h"

namespace qm::x11 {

namespace {
// Counts the index down while walking the screens: index 1 skips the first and returns the second.
// An index past the last screen gives null.
xcb_screen_t* screenAt(xcb_connection_t* c, int index) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; it.rem; --index, xcb_screen_next(&it)) {
        if (index == 0) return it.data;
    }
    return nullptr;
}

// The returned data belongs to xcb's cache for the connection, so it must not be freed or used
// after the disconnect.
const xcb_query_extension_reply_t* present(xcb_connection_t* c, xcb_extension_t* ext) {
    const auto* data = xcb_get_extension_data(c, ext);
    return data && data->present ? data : nullptr;
}
}  // namespace

// Tests the same five flags as canCapture(), so the two must change together. XFixes and RENDER
// are left out because lacking them does not rule out capture.
std::vector<std::string> X11Extensions::missingForCapture() const {
    std::vector<std::string> names;
    if (!composite) names.emplace_back("Composite");
    if (!damage) names.emplace_back("DAMAGE");
    if (!shm) names.emplace_back("MIT-SHM");
    if (!randr) names.emplace_back("RandR");
    if (!res) names.emplace_back("X-Resource");
    return names;
}

std::optional<std::string> X11Extensions::missingMessage() const {
    const auto names = missingForCapture();
    if (names.empty()) return std::nullopt;
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Three missing names read "Composite, DAMAGE and RandR", two read "Composite and DAMAGE".
        if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
        list += names[i];
    }
    return "The X11 display lacks the " + list + (names.size() == 1 ? " extension" : " extensions") +
           ", which screen capture needs.";
}

void logMissingExtensions(const X11Extensions& extensions) {
    // The permission is checked on every activation and on each stream start: an extension is
    // logged when it goes missing, not on every check while it stays missing.
    static std::mutex mutex;
    static std::set<std::string> missingBefore;
    static const Logger logger("Capture");
    // The keys must match the names from missingForCapture(), and the numbers the minimums tested
    // in queryExtensions(). Names without an entry are logged with no version, since any version
    // that answers is accepted.
    static const std::map<std::string, std::string> versions = {
        {"Composite", " 0.2"}, {"RandR", " 1.5"}, {"X-Resource", " 1.2"}};
    const auto names = extensions.missingForCapture();
    std::lock_guard lock(mutex);
    for (const auto& name : names) {
        if (missingBefore.count(name)) continue;
        const auto version = versions.find(name);
        logger.error("The X11 display lacks the " + name + (version == versions.end() ? "" : version->second) +
                     " extension; screen capture cannot run without it.");
    }
    // Replacing the set instead of adding to it forgets an extension that has come back, so losing
    // it again is logged again.
    missingBefore = std::set<std::string>(names.begin(), names.end());
}

Result<std::unique_ptr<X11Connection>> X11Connection::open(const std::string& displayName) {
    int screenIndex = 0;
    // xcb_connect gives back an object even on failure, which still has to be disconnected. It
    // also fills in the screen number from the display name: ":0.1" gives 1.
    xcb_connection_t* c = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenIndex);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return Error{"No X11 display could be reached."};
    }
    xcb_screen_t* screen = screenAt(c, screenIndex);
    if (!screen) {
        xcb_disconnect(c);
        return Error{"The X11 display has no screen."};
    }
    // The constructor is private, out of reach of std::make_unique. From here the destructor does
    // the disconnecting.
    return std::unique_ptr<X11Connection>(new X11Connection(c, screen));
}

X11Connection::X11Connection(xcb_connection_t* c, xcb_screen_t* screen) : c_(c), screen_(screen) {
    // Pipeline the extension look-ups before interning atoms so both share round trips.
    for (auto* ext : {&xcb_composite_id, &xcb_damage_id, &xcb_shm_id, &xcb_randr_id, &xcb_xfixes_id, &xcb_render_id,
                      &xcb_res_id}) {
        xcb_prefetch_extension_data(c_, ext);
    }
    atoms_ = X11Atoms::intern(c_);
    queryExtensions();
    pixelFormats_ = X11PixelFormats(*xcb_get_setup(c_), *screen_);
}

// Logging comes first and runs on success too, so that the set of missing names stays current.
// Extensions are reported before the pixel format, which is judged by the root window's visual.
std::optional<std::string> X11Connection::whyCannotCapture() const {
    logMissingExtensions(extensions_);
    if (auto missing = extensions_.missingMessage()) return missing;
    if (!pixelFormat(screen_->root_visual)) {
        return "The X11 screen's " + std::to_string(screen_->root_depth) +
               "-bit pixels cannot be read for capture.";
    }
    return std::nullopt;
}

X11Connection::~X11Connection() { xcb_disconnect(c_); }

// Sends every version request before waiting for a reply, so that the queries share a round trip
// instead of costing one each. A cookie is valid only if its extension is present, hence the same
// condition guards both the sending and the reading.
void X11Connection::queryExtensions() {
    X11Extensions& e = extensions_;
    const bool hasComposite = present(c_, &xcb_composite_id) != nullptr;
    const auto* damage = present(c_, &xcb_damage_id);
    const bool hasShm = present(c_, &xcb_shm_id) != nullptr;
    const auto* randr = present(c_, &xcb_randr_id);
    const auto* xfixes = present(c_, &xcb_xfixes_id);
    const bool hasRender = present(c_, &xcb_render_id) != nullptr;
    const bool hasRes = present(c_, &xcb_res_id) != nullptr;

    // Damage and XFixes refuse every request until their versions are negotiated.
    xcb_composite_query_version_cookie_t compositeCookie{};
    xcb_damage_query_version_cookie_t damageCookie{};
    xcb_shm_query_version_cookie_t shmCookie{};
    xcb_randr_query_version_cookie_t randrCookie{};
    xcb_xfixes_query_version_cookie_t xfixesCookie{};
    xcb_res_query_version_cookie_t resCookie{};
    if (hasComposite) compositeCookie = xcb_composite_query_version(c_, 0, 4);
    if (xfixes) xfixesCookie = xcb_xfixes_query_version(c_, 5, 0);
    if (damage) damageCookie = xcb_damage_query_version(c_, 1, 1);
    if (hasShm) shmCookie = xcb_shm_query_version(c_);
    if (randr) randrCookie = xcb_randr_query_version(c_, 1, 5);
    if (hasRes) resCookie = xcb_res_query_version(c_, 1, 2);

    if (hasComposite) {
        auto r = reply<xcb_composite_query_version_reply_t>(c_, xcb_composite_query_version_reply, compositeCookie);
        // The server may answer with a lower version than the one asked for, so the reply decides:
        // 0.4 and 1.0 pass, 0.1 does not.
        e.composite = r && (r->major_version > 0 || r->minor_version >= 2);
    }
    if (xfixes) {
        auto r = reply<xcb_xfixes_query_version_reply_t>(c_, xcb_xfixes_query_version_reply, xfixesCookie);
        e.xfixes = r && r->major_version >= 2;
        // Event numbers are assigned by the server, so the base has to be kept to recognise
        // events. It is stored even when the version is refused: test the flag, not the base.
        e.xfixesFirstEvent = xfixes->first_event;
    }
    if (damage) {
        auto r = reply<xcb_damage_query_version_reply_t>(c_, xcb_damage_query_version_reply, damageCookie);
        e.damage = r != nullptr;
        e.damageFirstEvent = damage->first_event;
    }
    if (hasShm) {
        auto r = reply<xcb_shm_query_version_reply_t>(c_, xcb_shm_query_version_reply, shmCookie);
        e.shm = r != nullptr;
    }
    if (randr) {
        auto r = reply<xcb_randr_query_version_reply_t>(c_, xcb_randr_query_version_reply, randrCookie);
        // 1.5 and 2.0 pass, 1.4 does not and counts as missing.
        e.randr = r && (r->major_version > 1 || r->minor_version >= 5);
        e.randrFirstEvent = randr->first_event;
    }
    if (hasRes) {
        auto r = reply<xcb_res_query_version_reply_t>(c_, xcb_res_query_version_reply, resCookie);
        e.res = r && (r->server_major > 1 || r->server_minor >= 2);
    }
    // No version is negotiated for RENDER; its presence is enough.
    e.render = hasRender;
}

}  // namespace qm::x11
