#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/X11/X11ApplicationRegistry.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11WindowTree.h"

namespace qm::x11 {

// Window layers in the capture service's sense: 0 is an ordinary application window.
namespace layer {
inline constexpr int desktop = -2147483623;
inline constexpr int normal = 0;
inline constexpr int floating = 3;  // tool palettes and utility panels
inline constexpr int dock = 20;
inline constexpr int notification = 23;
inline constexpr int popUpMenu = 101;
inline constexpr int tooltip = 102;
}  // namespace layer

// What a client window says about itself. Texts are valid UTF-8.
struct X11WindowDetails {
    std::optional<std::string> title;  // _NET_WM_NAME, else WM_NAME
    std::optional<std::string> className;
    std::optional<std::string> applicationID;  // the desktop application id
    // The maker's process, as X-Resource tells it; none without the extension, since _NET_WM_PID
    // is any client's to set.
    std::optional<std::int32_t> processID;
    int windowLayer = layer::normal;
    bool isHidden = false;  // minimised or on another desktop
};

// The details of each window, in the order given, with all requests pipelined.
std::vector<X11WindowDetails> readWindowDetails(const X11Connection& connection,
                                                const std::vector<X11TopLevel>& windows);

// The application of each process among the windows, in the order its first window comes; a
// process not named before is named by the earliest made (lowest numbered) of its windows here
// that names it. `details` are those of `windows`.
struct X11ProcessApplications {
    std::vector<CaptureApplicationRef> inOrder;
    std::map<std::int32_t, CaptureApplicationRef> byProcess;
};
X11ProcessApplications applicationsOf(const std::vector<X11TopLevel>& windows,
                                      const std::vector<X11WindowDetails>& details);

// Only the owner, layer and what names the owner's application, for the capture thread's
// per-window cache. The catalog reads the same, so both name an application alike.
struct X11WindowOwnership {
    std::optional<std::int32_t> processID;
    int windowLayer = layer::normal;
    X11ApplicationNaming naming;
};
std::vector<X11WindowOwnership> readWindowOwnership(const X11Connection& connection,
                                                    const std::vector<X11TopLevel>& windows);

}  // namespace qm::x11
