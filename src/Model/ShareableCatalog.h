#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Model/AppIdentity.h"
#include "Model/Collator.h"
#include "Model/ShareableApp.h"
#include "Model/ShareableDisplay.h"
#include "Model/WindowIdentity.h"
#include "Platform/Screens.h"
#include "Platform/ShareableContent.h"

namespace qm {

using WindowNumberSet = std::set<std::uint32_t>;

// One snapshot of what can be shared, built from one answer of the capture service, with the
// program's own processes and windows kept apart so that they never reach the shared picture.
// Never changes once built. Main thread.
class ShareableCatalog {
public:
    ShareableCatalog() = default;  // the empty catalog
    static ShareableCatalog empty() { return {}; }

    // The screens give display names and pixel sizes; the collator orders windows and applications
    // for the user's locale.
    ShareableCatalog(const ShareableContent& content, std::int32_t selfProcessID,
                     const std::optional<std::string>& selfBundleIdentifier, const WindowNumberSet& windowNumbers,
                     const Screens& screens, const Collator& collator);

    const std::vector<ShareableDisplay>& displays() const { return displays_; }
    const std::vector<ShareableApp>& applications() const { return applications_; }
    const std::vector<CaptureApplicationRef>& liveApplications() const { return liveApplications_; }
    const std::vector<CaptureApplicationRef>& selfApplications() const { return selfApplications_; }
    const std::map<std::uint32_t, CaptureDisplayRef>& liveDisplaysByID() const { return liveDisplaysByID_; }
    const std::vector<CaptureWindowRef>& liveWindows() const { return liveWindows_; }
    const std::vector<CaptureWindowRef>& selfWindows() const { return selfWindows_; }

    // The applications with only their windows on the display (all of them for no or an unknown
    // display), in application order.
    std::vector<ShareableApp> applications(std::optional<std::uint32_t> onDisplay, const Collator& collator) const;
    // True for no or an unknown display; otherwise the frame must overlap the display by more than
    // one point both ways.
    bool isOnDisplay(std::optional<std::uint32_t> displayID, const Rect& frame) const;
    // The live windows of the application that lie on the display.
    std::vector<CaptureWindowRef> liveWindows(const AppIdentity& application,
                                              std::optional<std::uint32_t> onDisplay) const;
    // Each process at most once, in the order of the identities.
    std::vector<CaptureApplicationRef> liveApplications(const std::vector<AppIdentity>& matching) const;
    // The window the rule names: by number while that number is still the application's, else by title.
    std::vector<CaptureWindowRef> liveWindows(const WindowIdentity& matching, std::optional<std::uint32_t> onDisplay) const;
    std::vector<CaptureWindowRef> liveWindows(std::optional<std::uint32_t> onDisplay,
                                              const std::vector<CaptureWindowRef>& excludingWindows,
                                              const std::vector<CaptureApplicationRef>& excludingApplications) const;

    static std::string displayName(std::uint32_t displayID, const Screens& screens);

    // The identity a catalog gives the application: trimmed bundle identifier (none when nothing is
    // left) and trimmed name; "Unknown App" without an owner.
    static AppIdentity identity(const CaptureApplication* owner);
    // Matched on the same trimmed values the catalog builds identities from.
    static bool matches(const CaptureApplication* application, const AppIdentity& identity);
    static std::vector<std::pair<AppIdentity, std::vector<CaptureWindowRef>>> groupWindowsByApplication(
        const std::vector<CaptureWindowRef>& windows);

    // A window's title trimmed, lower-cased and composed: how rules and the window order see it.
    static std::string windowTitleKey(const CaptureWindow& window);
    // What the window order reads of a window, taken once before sorting.
    struct WindowOrderKey {
        bool isActive = false;
        bool isOnScreen = false;
        std::string title;
        static WindowOrderKey of(const CaptureWindow& w) { return {w.isActive, w.isOnScreen, windowTitleKey(w)}; }
    };

    // Strict "comes before" orders; every sort using them is stable.
    static bool windowOrder(const CaptureWindow& a, const CaptureWindow& b, const Collator& collator);
    static bool windowOrder(const WindowOrderKey& a, const WindowOrderKey& b, const Collator& collator);
    static bool applicationOrder(const ShareableApp& a, const ShareableApp& b, const Collator& collator);
    static bool displayOrder(const ShareableDisplay& a, const ShareableDisplay& b);

private:
    // What matching compares, worked out once per application object rather than per lookup:
    // the trimmed bundle identifier and the trimmed, case-folded, composed name.
    struct MatchKey {
        std::optional<std::string> bundleIdentifier;
        std::string foldedName;
    };
    static MatchKey matchKey(const AppIdentity& identity);
    static MatchKey matchKey(const CaptureApplication& application);
    static bool keysMatch(const MatchKey& application, const MatchKey& identity);
    const ShareableDisplay* display(std::uint32_t displayID) const;

    std::vector<ShareableDisplay> displays_;
    std::vector<ShareableApp> applications_;
    std::vector<CaptureApplicationRef> liveApplications_;
    std::vector<CaptureApplicationRef> selfApplications_;
    std::map<std::uint32_t, CaptureDisplayRef> liveDisplaysByID_;
    std::vector<CaptureWindowRef> liveWindows_;
    std::vector<CaptureWindowRef> selfWindows_;
    // One for each live window and each live application, by index, so copies stay sound.
    std::vector<MatchKey> matchKeys_;
    std::vector<std::size_t> liveWindowKeys_;
    std::vector<std::size_t> liveApplicationKeys_;
    std::vector<std::string> liveTitleKeys_;
};

}  // namespace qm
