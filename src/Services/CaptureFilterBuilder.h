#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "Model/CaptureBuildResult.h"
#include "Model/OutputContentMode.h"
#include "Model/OutputFrameMode.h"
#include "Model/ShareableCatalog.h"
#include "Model/VisibilityPolicy.h"
#include "Platform/Screens.h"

namespace qm {

// The first element for each key, in the list's order.
template <class T, class KeyOf>
std::vector<T> uniqued(const std::vector<T>& list, KeyOf keyOf) {
    std::vector<T> result;
    std::unordered_set<std::decay_t<decltype(keyOf(list.front()))>> seen;
    for (const T& element : list)
        if (seen.insert(keyOf(element)).second) result.push_back(element);
    return result;
}

// Decides what is shared: a blank output with its reason, or the filter, the part of the display
// and the canvas size of a capture. Keeps nothing between calls. Main thread.
class CaptureFilterBuilder {
public:
    explicit CaptureFilterBuilder(std::shared_ptr<const Screens> screens) : screens_(std::move(screens)) {}

    CaptureBuildResult build(const VisibilityPolicy& policy, std::optional<std::uint32_t> selectedDisplayID,
                             const ShareableCatalog& catalog, bool isPanicHidden, OutputFrameMode outputFrameMode,
                             OutputContentMode outputContentMode) const;

    // "sanitized:allowList:screen:1:3024x1964:apps[412,977]:windows[2204,2311]:0.00,38.00,1512.00,944.00".
    // Own windows that only the filter's withheld list keeps out follow as ":self[...]", so that a
    // change among them changes the plan.
    static std::string planSignature(const Rect& sourceRect, OutputContentMode contentMode,
                                     VisibilityMode visibilityMode, const ShareableDisplay& display,
                                     const std::vector<CaptureApplicationRef>& applications,
                                     const std::vector<CaptureWindowRef>& windows, OutputFrameMode frameMode,
                                     const std::vector<CaptureWindowRef>& withheldOwnWindows = {});
    // The display's area below the top bar and beside the panels, display-local, y down.
    Rect visibleScreenRect(const ShareableDisplay& display) const;
    // The on-screen windows' frames within the display, each grown by 12 points, united and made
    // integral; none when no window lies on the display.
    static std::optional<Rect> contentBounds(const std::vector<CaptureWindowRef>& windows, const Rect& within);

private:
    Rect sanitizedSourceRect(const ShareableDisplay& display, OutputFrameMode frameMode,
                             const std::vector<CaptureWindowRef>& frameWindows) const;

    std::shared_ptr<const Screens> screens_;
};

}  // namespace qm
