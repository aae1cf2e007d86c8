/*
 * Builds a snapshot of what can be captured from three reads made in turn: the monitors, the
 * window tree and the windows' details. Windows are turned front to back first, because that order
 * decides both which window names an application and the order of the result. Applications are
 * grouped by process before the filters run, so one whose windows are all left out is still
 * listed.
 */
#include "Platform/X11/X11ContentReader.h"

#include <fstream>
#include <map>

#include "Model/Text.h"
#include "Platform/X11/X11Monitors.h"
#include "Platform/X11/X11WindowDetails.h"
#include "Platform/X11/X11WindowTree.h"

namespace qm::x11 {

namespace {

// The first line of the process's comm entry; the name stays empty when the entry cannot be
// opened, as when the process has gone.
std::string processName(std::int32_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return text::makeValidUtf8(name);
}

// A process's application: named by the first of its windows (front to back) that names it.
struct ApplicationDraft {
    std::optional<std::string> className;
    std::optional<std::string> applicationID;
};

}  // namespace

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
    std::vector<X11TopLevel> frontToBack(tree.bottomToTop.rbegin(), tree.bottomToTop.rend());
    // Asked for in the order of frontToBack, since the window loop pairs details[i] with
    // frontToBack[i].
    const auto details = readWindowDetails(connection, frontToBack);

    std::vector<std::int32_t> processOrder;
    std::map<std::int32_t, ApplicationDraft> drafts;
    for (const auto& d : details) {
        if (!d.processID) continue;
        auto [it, isNew] = drafts.try_emplace(*d.processID);
        if (isNew) processOrder.push_back(*d.processID);
        // Each name is filled on its own: if the front window has only a class and the one behind
        // it only an application id, the draft ends up with both.
        if (!it->second.className) it->second.className = d.className;
        if (!it->second.applicationID) it->second.applicationID = d.applicationID;
    }
    std::map<std::int32_t, CaptureApplicationRef> applications;
    for (const auto pid : processOrder) {
        const ApplicationDraft& draft = drafts[pid];
        auto app = std::make_shared<CaptureApplication>();
        app->processID = pid;
        app->applicationName = draft.className ? *draft.className : processName(pid);
        // Without an application id the class name stands in; with neither, the identifier is
        // empty, and the process's own name is not used.
        app->bundleIdentifier = draft.applicationID ? *draft.applicationID : draft.className.value_or("");
        applications[pid] = app;
        content.applications.push_back(std::move(app));
    }

    const Rect screenRect{0, 0, double(connection.screen().width_in_pixels),
                          double(connection.screen().height_in_pixels)};
    for (std::size_t i = 0; i < frontToBack.size(); ++i) {
        const X11TopLevel& top = frontToBack[i];
        const X11WindowDetails& d = details[i];
        if (excludingDesktopWindows && d.windowLayer == layer::desktop) continue;
        // A viewable window at x = -300 that is 200 wide misses the screen and counts as off
        // screen.
        const bool isOnScreen = top.isViewable && !d.isHidden && top.frameRect.intersects(screenRect);
        if (onScreenWindowsOnly && !isOnScreen) continue;
        auto window = std::make_shared<CaptureWindow>();
        window->windowID = top.client;
        window->title = d.title;
        window->frame = top.frameRect;
        window->windowLayer = d.windowLayer;
        window->isOnScreen = isOnScreen;
        window->isActive = tree.activeClient != XCB_NONE && top.client == tree.activeClient;
        // Each process id in details got its entry above, so this lookup does not insert an empty
        // one.
        if (d.processID) window->owningApplication = applications[*d.processID];
        content.windows.push_back(std::move(window));
    }
    return content;
}

}  // namespace qm::x11
