#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "Support/X11/RgbImage.h"

namespace qm::test {

// A test's own connection to a display, to look at other programs' windows from outside: finds them
// by title or process, tells where they are, reads their pixels and counts their clients' X resources.
class DisplayProbe {
public:
    // Null when the display cannot be opened or lacks Composite or X-Resource.
    static std::unique_ptr<DisplayProbe> connect(const std::string& display);
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }

    // Viewable windows anywhere in the tree whose _NET_WM_NAME (else WM_NAME) is exactly `title`.
    std::vector<xcb_window_t> windowsTitled(const std::string& title);
    // Viewable windows that process `pid` made (by _NET_WM_PID).
    std::vector<xcb_window_t> windowsOf(pid_t pid);
    // Viewable override-redirect windows (menus, tooltips) that process `pid` made.
    std::vector<xcb_window_t> overrideRedirectWindowsOf(pid_t pid);

    struct Placement {
        int x = 0, y = 0, width = 0, height = 0;  // x and y relative to the root
        bool isViewable = false;
    };
    std::optional<Placement> placement(xcb_window_t window);
    std::optional<std::string> title(xcb_window_t window);
    std::optional<std::uint32_t> processID(xcb_window_t window);

    // The window's own pixels, also where it is covered or off the screen: the window is redirected
    // (automatically, so the screen still shows it) and its off-screen pixmap read. Empty while the
    // window is unmapped.
    std::optional<RgbImage> readPixels(xcb_window_t window);

    // Resources the server holds for every client of process `pid`, by resource type name
    // ("PIXMAP", "DAMAGE", "ShmSeg", ...), summed over the clients.
    std::map<std::string, std::uint32_t> clientResources(pid_t pid);

    // The display numbers the program gives the RandR monitors: a monitor's first output, else the
    // atom of its name.
    std::vector<std::uint32_t> monitorIDs();

private:
    DisplayProbe(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {}
    xcb_atom_t atom(const std::string& name);
    std::vector<xcb_window_t> viewableWindows();
    std::vector<std::uint32_t> clientBases(pid_t pid);

    xcb_connection_t* c_;
    xcb_window_t root_;
    std::map<std::string, xcb_atom_t> atoms_;
    std::set<xcb_window_t> redirected_;
};

}  // namespace qm::test
