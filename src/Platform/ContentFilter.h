#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/ShareableContent.h"

namespace qm {

// What a stream may show. This is the contract every capture service implements, pixel for pixel:
//
//  displayExcludingWindows      everything on the display except the listed windows;
//  displayExcludingApplications everything except the windows of the listed applications, but the
//                               listed (excepted) windows are shown even when their application is listed;
//  displayIncludingApplications only the windows of the listed applications, plus the listed
//                               (excepted) windows.
//
// Applications are recognised by process id, windows by window id. A filter that excludes
// applications also excludes every process of the same application that it does not list (one
// started after the filter was made): the same trimmed bundle identifier when the listed
// application has one, else the same trimmed application name, case folded.
// A window inside another one
// (embedded or reparented into it) belongs to the process that made it: when that is neither the
// outer window's process nor its frame's, it is judged as a window of its own process, by its own
// id, and where the filter would not show it, it is cut out of the outer window's picture.
// A window whose layer is not 0 (panels, docks, menus, notifications, the desktop) that no list
// names is shown only when includeMenuBar is set; a non-zero-layer window that a list names
// follows the list.
// A withheld window is never shown, whatever the kind and the lists say: the program's own windows,
// which a filter by application cannot leave out when the service reports them without an owner or
// under another one.
class ContentFilter {
public:
    enum class Kind { displayExcludingWindows, displayExcludingApplications, displayIncludingApplications };

    static ContentFilter excludingWindows(CaptureDisplayRef display, std::vector<CaptureWindowRef> windows);
    static ContentFilter excludingApplications(CaptureDisplayRef display, std::vector<CaptureApplicationRef> apps,
                                               std::vector<CaptureWindowRef> exceptingWindows);
    static ContentFilter includingApplications(CaptureDisplayRef display, std::vector<CaptureApplicationRef> apps,
                                               std::vector<CaptureWindowRef> exceptingWindows);

    Kind kind() const { return kind_; }
    const CaptureDisplayRef& display() const { return display_; }
    const std::vector<CaptureApplicationRef>& applications() const { return applications_; }
    // The excluded windows (displayExcludingWindows) or the excepted ones (the other two kinds).
    const std::vector<CaptureWindowRef>& windows() const { return windows_; }
    bool includeMenuBar() const { return includeMenuBar_; }
    void setIncludeMenuBar(bool include) { includeMenuBar_ = include; }
    // Applications a filter excluding applications names by identity besides its listed ones
    // (those none of whose processes ran when it was made): their processes are excluded too.
    struct ApplicationIdentity {
        std::optional<std::string> bundleIdentifier;
        std::string applicationName;
    };
    const std::vector<ApplicationIdentity>& excludedIdentities() const { return excludedIdentities_; }
    void setExcludedIdentities(std::vector<ApplicationIdentity> identities);
    const std::vector<CaptureWindowRef>& withheldWindows() const { return withheldWindows_; }
    void setWithheldWindows(std::vector<CaptureWindowRef> windows) { withheldWindows_ = std::move(windows); }
    // The same filter with another window list: the kind, applications, menu bar and withheld
    // windows stay, so a filter derived from the user's never shows more than it.
    ContentFilter withWindows(std::vector<CaptureWindowRef> windows) const {
        ContentFilter copy = *this;
        copy.windows_ = std::move(windows);
        return copy;
    }

    // Whether a window with this id, layer and owner may appear in the stream. The one place the
    // meaning of a filter is decided; every service composites by it.
    bool permits(std::uint32_t windowID, int windowLayer, const CaptureApplication* owner) const;
    bool permits(const CaptureWindow& window) const {
        return permits(window.windowID, window.windowLayer, window.owningApplication.get());
    }

private:
    ContentFilter(Kind kind, CaptureDisplayRef display, std::vector<CaptureApplicationRef> apps,
                  std::vector<CaptureWindowRef> windows);
    bool listsWindow(std::uint32_t windowID) const;
    bool withholds(std::uint32_t windowID) const;
    bool listsApplication(const CaptureApplication* owner) const;
    bool sharesListedIdentity(const CaptureApplication& owner) const;

    // How a listed application is told among processes it does not name by number.
    struct IdentityKey {
        std::string bundleIdentifier;  // trimmed; empty when it has none
        std::string foldedName;        // trimmed and case folded
    };
    static IdentityKey identityKey(const std::string& bundleIdentifier, const std::string& applicationName);
    void makeIdentityKeys();

    Kind kind_;
    CaptureDisplayRef display_;
    std::vector<CaptureApplicationRef> applications_;
    std::vector<ApplicationIdentity> excludedIdentities_;
    // Those of applications_ and excludedIdentities_, worked out once.
    std::vector<IdentityKey> applicationKeys_;
    std::vector<CaptureWindowRef> windows_;
    std::vector<CaptureWindowRef> withheldWindows_;
    bool includeMenuBar_ = false;
};

}  // namespace qm
