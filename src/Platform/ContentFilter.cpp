/*
 * Decides which windows a capture may show. The named constructors move a display, an application
 * list and a window list into a filter tagged with its kind, and the kind settles what the window
 * list means: windows to hide for one, exceptions for the other two. permits() then judges a
 * window by its id, layer and owner, and asks the withheld list before it looks at the kind.
 */
#include "Platform/ContentFilter.h"

#include <algorithm>

namespace qm {

ContentFilter::ContentFilter(Kind kind, CaptureDisplayRef display, std::vector<CaptureApplicationRef> apps,
                             std::vector<CaptureWindowRef> windows)
    : kind_(kind), display_(std::move(display)), applications_(std::move(apps)), windows_(std::move(windows)) {}

ContentFilter ContentFilter::excludingWindows(CaptureDisplayRef display, std::vector<CaptureWindowRef> windows) {
    return ContentFilter(Kind::displayExcludingWindows, std::move(display), {}, std::move(windows));
}

ContentFilter ContentFilter::excludingApplications(CaptureDisplayRef display, std::vector<CaptureApplicationRef> apps,
                                                   std::vector<CaptureWindowRef> exceptingWindows) {
    return ContentFilter(Kind::displayExcludingApplications, std::move(display), std::move(apps),
                         std::move(exceptingWindows));
}

ContentFilter ContentFilter::includingApplications(CaptureDisplayRef display, std::vector<CaptureApplicationRef> apps,
                                                   std::vector<CaptureWindowRef> exceptingWindows) {
    return ContentFilter(Kind::displayIncludingApplications, std::move(display), std::move(apps),
                         std::move(exceptingWindows));
}

bool ContentFilter::listsWindow(std::uint32_t windowID) const {
    // Null entries are skipped, so an empty list or one of nulls matches nothing.
    return std::any_of(windows_.begin(), windows_.end(), [&](const auto& w) { return w && w->windowID == windowID; });
}

bool ContentFilter::withholds(std::uint32_t windowID) const {
    return std::any_of(withheldWindows_.begin(), withheldWindows_.end(),
                       [&](const auto& w) { return w && w->windowID == windowID; });
}

bool ContentFilter::listsApplication(const CaptureApplication* owner) const {
    // A window without an owner matches no application, so it passes the application test of an
    // excluding filter and fails that of an including one.
    if (!owner) return false;
    return std::any_of(applications_.begin(), applications_.end(),
                       [&](const auto& a) { return a && a->processID == owner->processID; });
}

bool ContentFilter::permits(std::uint32_t windowID, int windowLayer, const CaptureApplication* owner) const {
    if (withholds(windowID)) return false;
    const bool chromeShown = windowLayer == 0 || includeMenuBar_;
    switch (kind_) {
        case Kind::displayExcludingWindows:
            return !listsWindow(windowID) && chromeShown;
        case Kind::displayExcludingApplications:
            // The exception is tested before the application and the layer, so an excepted panel
            // of a listed application shows even with the menu bar flag off.
            if (listsWindow(windowID)) return true;
            return !listsApplication(owner) && chromeShown;
        case Kind::displayIncludingApplications:
            if (listsWindow(windowID) || listsApplication(owner)) return true;
            // chromeShown would not do here: it is true for layer 0, and an unlisted ordinary
            // window must stay out.
            return windowLayer != 0 && includeMenuBar_;
    }
    return false;
}

}  // namespace qm
