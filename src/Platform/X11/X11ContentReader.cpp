/*
 * Takes a snapshot of a display's monitors, applications and windows over a given connection. The
 * window tree is read once and turned front to back, and the details and applications are derived
 * from that same list. The window filters come last, so an application can be listed although its
 * windows were left out.
 */
#include "Platform/X11/X11ContentReader.h"

#include "Platform/X11/X11ApplicationRegistry.h"
#include "Platform/X11/X11Monitors.h"
#include "Platform/X11/X11WindowDetails.h"
#include "Platform/X11/X11WindowTree.h"

namespace qm::x11 {

ShareableContent readShareableContent(const X11Connection& connection, bool excludingDesktopWindows,
                                      bool onScreenWindowsOnly) {
    ShareableContent content;
    for (const auto& monitor : readMonitors(connection)) {
        auto display = std::make_shared<CaptureDisplay>();
        display->displayID = monitor.displayID;
        display->frame = monitor.frame;
        display->width = int(monitor.frame.width);
        display->height = int(monitor.frame.height);
        content.displays.push_back(std::move(display));
    }

    const X11WindowTree tree = readWindowTree(connection);
    // From here on details[i] is taken to describe frontToBack[i], so neither list may be filtered
    // or reordered before the loop.
    std::vector<X11TopLevel> frontToBack(tree.bottomToTop.rbegin(), tree.bottomToTop.rend());
    const auto details = readWindowDetails(connection, frontToBack);

    auto [applicationList, applications] = applicationsOf(frontToBack, details);
    content.applications = std::move(applicationList);
    X11ApplicationRegistry::shared().forgetEnded();

    const Rect screenRect{0, 0, double(connection.screen().width_in_pixels),
                          double(connection.screen().height_in_pixels)};
    for (std::size_t i = 0; i < frontToBack.size(); ++i) {
        const X11TopLevel& top = frontToBack[i];
        const X11WindowDetails& d = details[i];
        if (excludingDesktopWindows && d.windowLayer == layer::desktop) continue;
        // A window can be viewable and still lie outside the screen: at x 2000 on a screen 1920
        // wide it does not count as on screen.
        const bool isOnScreen = top.isViewable && !d.isHidden && top.frameRect.intersects(screenRect);
        if (onScreenWindowsOnly && !isOnScreen) continue;
        auto window = std::make_shared<CaptureWindow>();
        // The id is the client window's, while the frame below is the top-level's rectangle.
        window->windowID = top.client;
        window->title = d.title;
        window->frame = top.frameRect;
        window->windowLayer = d.windowLayer;
        window->isOnScreen = isOnScreen;
        // Without the XCB_NONE test, a window with no client would pass for active whenever no
        // window is.
        window->isActive = tree.activeClient != XCB_NONE && top.client == tree.activeClient;
        if (d.processID) window->owningApplication = applications[*d.processID];
        content.windows.push_back(std::move(window));
    }
    return content;
}

}  // namespace qm::x11
