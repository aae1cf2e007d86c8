/*
 * Lists the RandR monitors as screens and looks up one monitor's pixel size. Both calls fetch a
 * connection through connection(), which keeps it between calls and replaces it once broken, and
 * then read the monitors afresh. screens() converts each frame by the origin monitor's height and
 * cuts the visible part down to the window manager's work area.
 */
#include "Platform/X11/X11Screens.h"

#include <algorithm>

#include "Platform/X11/X11Monitors.h"
#include "Platform/X11/X11Properties.h"

namespace qm {

using namespace x11;

namespace {

// The work area of the current desktop, when the window manager publishes one.
std::optional<Rect> workArea(const X11Connection& connection) {
    xcb_connection_t* c = connection.get();
    auto areaCookie = requestProperty(c, connection.root(), connection.atoms().netWorkarea, XCB_ATOM_CARDINAL);
    auto desktopCookie =
        requestProperty(c, connection.root(), connection.atoms().netCurrentDesktop, XCB_ATOM_CARDINAL);
    const auto area = propertyWords(takeProperty(c, areaCookie));
    const auto desktop = propertyWords(takeProperty(c, desktopCookie));
    std::size_t index = desktop.empty() ? 0 : desktop[0];
    if (area.size() < 4) return std::nullopt;
    // Each desktop has four words: desktop 2 uses words 8 to 11, so 12 must be there. With fewer,
    // the first desktop's area is used.
    if ((index + 1) * 4 > area.size()) index = 0;
    const auto* a = area.data() + index * 4;
    // x and y pass through a signed type so that a negative position is not read as one near 4
    // billion.
    return Rect{double(std::int32_t(a[0])), double(std::int32_t(a[1])), double(a[2]), double(a[3])};
}

}  // namespace

X11Screens::X11Screens(std::string displayName) : displayName_(std::move(displayName)) {}

X11Screens::~X11Screens() = default;

// Null when the display cannot be opened; the next call tries again. A caller must not keep the
// pointer, since a later call may replace the connection.
X11Connection* X11Screens::connection() const {
    if (connection_ && connection_->isBroken()) connection_.reset();
    if (!connection_) {
        auto opened = X11Connection::open(displayName_);
        if (opened) connection_ = std::move(opened).value();
    }
    return connection_.get();
}

std::vector<ScreenInfo> X11Screens::screens() const {
    X11Connection* c = connection();
    if (!c) return {};
    auto monitors = readMonitors(*c);
    const auto origin = originMonitor(monitors);
    if (!origin) return {};
    // The origin monitor first, the rest in RandR's order.
    std::stable_partition(monitors.begin(), monitors.end(), [&](const X11Monitor& m) { return m == *origin; });
    const double firstHeight = origin->frame.height;
    const auto area = workArea(*c);

    std::vector<ScreenInfo> result;
    for (const auto& m : monitors) {
        ScreenInfo info;
        info.displayNumber = m.displayID;
        info.localizedName = m.name;
        info.frame = toScreenSpace(m.frame, firstHeight);
        Rect visible = m.frame;
        if (area) {
            const Rect clipped = m.frame.intersection(*area);
            // A monitor wholly outside the work area keeps its full frame as visible instead of an
            // empty one.
            if (!clipped.isEmpty()) visible = clipped;
        }
        info.visibleFrame = toScreenSpace(visible, firstHeight);
        info.maximumFramesPerSecond = m.refreshRate;
        info.backingScaleFactor = 1;
        result.push_back(std::move(info));
    }
    return result;
}

std::optional<Size> X11Screens::displayPixelSize(std::uint32_t displayID) const {
    X11Connection* c = connection();
    if (!c) return std::nullopt;
    for (const auto& m : readMonitors(*c)) {
        if (m.displayID == displayID) return m.frame.size();
    }
    return std::nullopt;
}

}  // namespace qm
