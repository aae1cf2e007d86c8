#include "Platform/X11/X11ScreenCapturePermission.h"

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/XcbHandles.h"

namespace qm {

namespace {
bool isXwayland(xcb_connection_t* c) {
    static constexpr char name[] = "XWAYLAND";
    // The length leaves out the terminating NUL.
    auto r = x11::reply<xcb_query_extension_reply_t>(c, xcb_query_extension_reply,
                                                     xcb_query_extension(c, sizeof(name) - 1, name));
    // No reply counts as not Xwayland.
    return r && r->present;
}
}  // namespace

bool X11ScreenCapturePermission::preflight() const {
    auto connection = x11::X11Connection::open(displayName_);
    if (!connection) return false;
    const auto& c = *connection.value();
    logMissingExtensions(c.extensions());
    return c.extensions().canCapture() && !isXwayland(c.get());
}

}  // namespace qm
