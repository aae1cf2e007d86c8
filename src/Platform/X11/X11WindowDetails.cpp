/*
 * Asks the X server in batches who made each window, which layer it belongs in and what names it,
 * then groups the windows by process. Both readers first send the requests for every window and
 * only then take the replies in the same order, so a long list does not cost a round trip per
 * property. They share requestOwnership and takeOwnership, which must stay a matched pair: each
 * cookie filled by the one is redeemed by the other. applicationsOf works on the finished details
 * and settles which window's naming is passed to the registry for each process.
 */
#include "Platform/X11/X11WindowDetails.h"

#include <xcb/res.h>

#include "Model/Text.h"
#include "Platform/X11/X11Properties.h"

namespace qm::x11 {

namespace {

int layerOf(const X11Atoms& a, const std::vector<std::uint32_t>& types, bool overrideRedirect) {
    // The first type the window lists that we know decides, as EWMH prescribes.
    for (const auto t : types) {
        // The window's own order decides, not the order of these tests: a list of utility, then
        // dock, gives floating (3), not dock (20).
        if (t == a.typeDesktop) return layer::desktop;
        if (t == a.typeDock) return layer::dock;
        if (t == a.typeNotification) return layer::notification;
        if (t == a.typeMenu || t == a.typeDropdownMenu || t == a.typePopupMenu || t == a.typeCombo ||
            t == a.typeDnd)
            return layer::popUpMenu;
        if (t == a.typeTooltip) return layer::tooltip;
        if (t == a.typeToolbar || t == a.typeUtility) return layer::floating;
        // A type matched by none of the tests above ends the search with normal for an ordinary
        // window. An override-redirect one goes on to its next type and, if none matches, ends as
        // popUpMenu (101).
        if (t != XCB_ATOM_NONE && !overrideRedirect) return layer::normal;
    }
    // A window that bypasses the manager without saying what it is is a menu or a popup.
    return overrideRedirect ? layer::popUpMenu : layer::normal;
}

// One window's requests under way. `res` stays zero when the X-Resource extension is absent and
// must then not be waited for.
struct OwnershipCookies {
    xcb_res_query_client_ids_cookie_t res{};
    xcb_get_property_cookie_t type{};
    xcb_get_property_cookie_t wmClass{}, gtkId{}, kdeFile{};
};

OwnershipCookies requestOwnership(const X11Connection& connection, xcb_window_t client) {
    xcb_connection_t* c = connection.get();
    OwnershipCookies cookies;
    if (connection.extensions().res) {
        // Any resource id identifies the client that made it, so the window's own number is enough
        // to ask for its process.
        xcb_res_client_id_spec_t spec{client, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        cookies.res = xcb_res_query_client_ids(c, 1, &spec);
    }
    const X11Atoms& a = connection.atoms();
    cookies.type = requestProperty(c, client, a.netWmWindowType, XCB_ATOM_ATOM);
    cookies.wmClass = requestProperty(c, client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    cookies.gtkId = requestProperty(c, client, a.gtkApplicationId);
    cookies.kdeFile = requestProperty(c, client, a.kdeDesktopFile);
    return cookies;
}

X11WindowOwnership takeOwnership(const X11Connection& connection, const OwnershipCookies& cookies,
                                 bool overrideRedirect) {
    xcb_connection_t* c = connection.get();
    X11WindowOwnership result;
    // Must be the same test as in requestOwnership, since without the extension there is no
    // request behind the cookie. The process then stays unset, as it does when the reply fails.
    if (connection.extensions().res) {
        auto ids = reply<xcb_res_query_client_ids_reply_t>(c, xcb_res_query_client_ids_reply, cookies.res);
        if (ids) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem; xcb_res_client_id_value_next(&it)) {
                // The length counts 32-bit words, so an answer without a value is passed over
                // before it is dereferenced.
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                    xcb_res_client_id_value_value_length(it.data) >= 1) {
                    result.processID = std::int32_t(*xcb_res_client_id_value_value(it.data));
                }
            }
        }
    }
    result.windowLayer = layerOf(connection.atoms(), propertyWords(takeProperty(c, cookies.type)), overrideRedirect);
    // Any client sets these, up to a megabyte each; the catalog, the rules and the capture thread
    // all see them cut alike.
    result.naming.className = wmClassName(takeProperty(c, cookies.wmClass));
    if (result.naming.className) result.naming.className = text::boundedName(*result.naming.className);
    // Both replies are taken before either is chosen, since one never collected would stay queued
    // in the connection.
    auto gtkId = propertyText(takeProperty(c, cookies.gtkId));
    auto kdeFile = propertyText(takeProperty(c, cookies.kdeFile));
    // An empty GTK id counts as none, so that the KDE desktop file still gets its turn.
    if (gtkId && !gtkId->empty()) {
        result.naming.applicationID = text::boundedName(*gtkId);
    } else if (kdeFile && !kdeFile->empty()) {
        result.naming.applicationID = text::boundedName(*kdeFile);
    }
    return result;
}

}  // namespace

// Result i belongs to windows[i]. Only `client` is asked about, which lets X11WindowOwners pass
// copies with `client` set to the frame to learn who made the frame itself.
std::vector<X11WindowOwnership> readWindowOwnership(const X11Connection& connection,
                                                    const std::vector<X11TopLevel>& windows) {
    std::vector<OwnershipCookies> cookies;
    cookies.reserve(windows.size());
    for (const auto& w : windows) cookies.push_back(requestOwnership(connection, w.client));
    std::vector<X11WindowOwnership> result;
    result.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        result.push_back(takeOwnership(connection, cookies[i], windows[i].isOverrideRedirect));
    }
    return result;
}

std::vector<X11WindowDetails> readWindowDetails(const X11Connection& connection,
                                                const std::vector<X11TopLevel>& windows) {
    xcb_connection_t* c = connection.get();
    const X11Atoms& a = connection.atoms();
    struct Cookies {
        OwnershipCookies ownership;
        xcb_get_property_cookie_t netName, name, state;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(windows.size());
    for (const auto& w : windows) {
        Cookies k;
        k.ownership = requestOwnership(connection, w.client);
        k.netName = requestProperty(c, w.client, a.netWmName, a.utf8String);
        k.name = requestProperty(c, w.client, XCB_ATOM_WM_NAME);
        k.state = requestProperty(c, w.client, a.netWmState, XCB_ATOM_ATOM);
        cookies.push_back(k);
    }
    std::vector<X11WindowDetails> result;
    result.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Cookies& k = cookies[i];
        X11WindowDetails d;
        auto ownership = takeOwnership(connection, k.ownership, windows[i].isOverrideRedirect);
        d.processID = ownership.processID;
        d.windowLayer = ownership.windowLayer;
        d.className = std::move(ownership.naming.className);
        d.applicationID = std::move(ownership.naming.applicationID);
        d.title = propertyText(takeProperty(c, k.netName));
        // Collected even when _NET_WM_NAME gave a title, so that its reply does not stay behind in
        // the connection.
        auto legacyName = propertyText(takeProperty(c, k.name));
        // Only a missing title falls back to WM_NAME; one that is present but empty is kept.
        if (!d.title) d.title = std::move(legacyName);
        // Any client sets it, up to a megabyte; what enters the catalog and the rules is cut.
        if (d.title) d.title = text::boundedName(*d.title);
        for (const auto s : propertyWords(takeProperty(c, k.state))) {
            if (s == a.netWmStateHidden) d.isHidden = true;
        }
        result.push_back(std::move(d));
    }
    return result;
}

X11ProcessApplications applicationsOf(const std::vector<X11TopLevel>& windows,
                                      const std::vector<X11WindowDetails>& details) {
    struct Draft {
        xcb_window_t window = XCB_NONE;
        X11ApplicationNaming naming;
    };
    // The map sorts by process number, so the order of first appearance is kept apart.
    std::vector<std::int32_t> order;
    std::map<std::int32_t, Draft> drafts;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const X11WindowDetails& d = details[i];
        if (!d.processID) continue;
        auto [it, isNew] = drafts.try_emplace(*d.processID);
        if (isNew) order.push_back(*d.processID);
        X11ApplicationNaming naming{d.className, d.applicationID};
        Draft& draft = it->second;
        // While the draft names nothing, the first window that does is taken; after that only a
        // lower number replaces it. With clients 48 (named), 32 (unnamed) and 16 (named), the
        // draft goes to 48, stays there, then moves to 16.
        const bool isEarlier = !draft.naming.namesApplication() || windows[i].client < draft.window;
        if (naming.namesApplication() && isEarlier) draft = Draft{windows[i].client, std::move(naming)};
    }
    X11ApplicationRegistry& registry = X11ApplicationRegistry::shared();
    X11ProcessApplications result;
    for (const auto pid : order) {
        // Each pid in `order` has a draft, but its naming is still the default one if none of the
        // windows named an application.
        auto app = registry.applicationOf(pid, drafts[pid].naming);
        result.byProcess[pid] = app;
        result.inOrder.push_back(std::move(app));
    }
    return result;
}

}  // namespace qm::x11
