/*
 * Turns a visibility policy, a chosen display and a catalog of live content into either a blank
 * with its reason or a capture plan. The plan joins three results that must agree: the filter, the
 * source rectangle in display-local coordinates and a signature text that identifies them. Guards
 * run first, then full desktop mode or one of the two rule modes fills the filter. The program's
 * own windows are withheld last, because that step asks the finished filter what it still permits.
 * Nothing is kept between calls, so equal inputs lead to equal signatures.
 */
#include "Services/CaptureFilterBuilder.h"

#include <algorithm>

#include "Model/EnumText.h"
#include "Model/Text.h"

namespace qm {

namespace {

std::int32_t processOf(const CaptureApplicationRef& app) { return app->processID; }
std::uint32_t numberOf(const CaptureWindowRef& window) { return window->windowID; }

template <class T>
void append(std::vector<T>& to, const std::vector<T>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

template <class T>
std::vector<T> members(const std::unordered_set<T>& set) {
    return std::vector<T>(set.begin(), set.end());
}

// Takes its list by value so that sorting leaves the caller's order alone. The sort makes the text
// depend on the set and not on the catalog's order: 30, 4, 12 gives "4,12,30".
template <class Number>
std::string joined(std::vector<Number> numbers) {
    std::sort(numbers.begin(), numbers.end());
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += ",";
        text += std::to_string(numbers[i]);
    }
    return text;
}

std::string truncated(double value) {
    // The negated test also catches NaN, which fails both comparisons. Converting NaN or a value
    // outside the long long range would be undefined behaviour, so these become "0"; 1920.7
    // becomes "1920".
    if (!(value > -9.0e18 && value < 9.0e18)) return "0";
    return std::to_string(static_cast<long long>(value));
}

// The origin is 0,0 wherever the display sits on the desktop, since source rectangles are relative
// to the display; the size is logical, not in pixels.
Rect wholeDisplay(const ShareableDisplay& display) {
    return Rect{0, 0, display.logicalSize.width, display.logicalSize.height};
}

// The program's own windows that the filter would still let through (reported without an owner,
// or under a process the filter shows): withheld, so the output never shows itself.
std::vector<CaptureWindowRef> ownWindowsLetThrough(const ContentFilter& filter, const ShareableCatalog& catalog) {
    std::vector<CaptureWindowRef> result;
    for (const auto& w : catalog.selfWindows())
        if (w && filter.permits(*w)) result.push_back(w);
    return uniqued(result, numberOf);
}

// Merges with the windows the filter already withholds. In block-list mode this runs twice, first
// for hidden windows and then for the program's own, and the second call must not lose the first
// list.
void withhold(ContentFilter& filter, const std::vector<CaptureWindowRef>& more) {
    std::vector<CaptureWindowRef> all = filter.withheldWindows();
    append(all, more);
    filter.setWithheldWindows(uniqued(all, numberOf));
}

}  // namespace

CaptureBuildResult CaptureFilterBuilder::build(const VisibilityPolicy& policy,
                                               std::optional<std::uint32_t> selectedDisplayID,
                                               const ShareableCatalog& catalog, bool isPanicHidden,
                                               OutputFrameMode outputFrameMode,
                                               OutputContentMode outputContentMode) const {
    // The order of the guards decides which reason is published: a panic hide wins even when no
    // display is selected.
    if (isPanicHidden) return CaptureBuildResult::blank(OutputBlankReason::panicHidden);
    if (!selectedDisplayID) return CaptureBuildResult::blank(OutputBlankReason::noDisplaySelected);
    const auto live = catalog.liveDisplaysByID().find(*selectedDisplayID);
    const auto& displays = catalog.displays();
    const auto shown = std::find_if(displays.begin(), displays.end(),
                                    [&](const ShareableDisplay& d) { return d.id == *selectedDisplayID; });
    // Both lookups must succeed, because the filter is made from the live reference while the
    // geometry and the signature come from the catalog's display entry.
    if (live == catalog.liveDisplaysByID().end() || shown == displays.end())
        return CaptureBuildResult::blank(OutputBlankReason::contentUnavailable);
    const CaptureDisplayRef& liveDisplay = live->second;
    const ShareableDisplay& display = *shown;

    // The policy's rules play no part here: the filter leaves out only the program itself, and the
    // source is the whole display.
    if (outputContentMode == OutputContentMode::fullDesktop) {
        // This can be empty when the catalog lists no application for the program; its windows are
        // then held back only by the withhold step below.
        const auto own = uniqued(catalog.selfApplications(), processOf);
        ContentFilter filter = own.empty() ? ContentFilter::excludingWindows(liveDisplay, {})
                                           : ContentFilter::excludingApplications(liveDisplay, own, {});
        filter.setIncludeMenuBar(true);
        const auto ownLetThrough = ownWindowsLetThrough(filter, catalog);
        withhold(filter, ownLetThrough);
        const Rect source = wholeDisplay(display);
        // The frame mode is passed as a constant because it has no effect on a full desktop, so
        // changing it leaves the signature as it was. The policy mode is still part of the text.
        std::string signature = planSignature(source, outputContentMode, policy.mode, display, own, {},
                                              OutputFrameMode::screen, ownLetThrough);
        return CaptureBuildResult::capture(
            CapturePlan{std::move(filter), display, std::move(signature), source, source.size(), false, true});
    }

    const RuleSet& rules = policy.activeRules();
    std::vector<CaptureApplicationRef> applications;
    std::vector<CaptureWindowRef> windows;
    // The windows that the content frame is drawn around. In block-list mode these are the ones
    // left visible, so they differ from the windows list, which holds the hidden ones.
    std::vector<CaptureWindowRef> frameWindows;
    std::optional<ContentFilter> filter;
    std::vector<std::string> notRunning;

    if (policy.mode == VisibilityMode::blockList) {
        std::vector<CaptureApplicationRef> excluded = catalog.liveApplications(members(rules.applications));
        append(excluded, catalog.selfApplications());
        // The program may itself be on the block list, so the joined list can name a process
        // twice.
        applications = uniqued(excluded, processOf);

        std::vector<CaptureWindowRef> hidden;
        std::vector<CaptureWindowRef> hiddenAnywhere;
        // Two lookups per rule: the windows on the selected display go into the signature and are
        // left out of the frame, while the wider list goes only to the filter.
        for (const WindowIdentity& identity : rules.windows) {
            append(hidden, catalog.liveWindows(identity, selectedDisplayID));
            append(hiddenAnywhere, catalog.liveWindows(identity, std::nullopt));
        }
        windows = uniqued(hidden, numberOf);

        // Block-list windows are hidden ones, and the contract shows a filter's excepted windows;
        // they are withheld instead, wherever they are, so a hidden window stays hidden when it is
        // moved onto the display between two refreshes.
        filter = ContentFilter::excludingApplications(liveDisplay, applications, {});
        filter->setIncludeMenuBar(true);
        withhold(*filter, hiddenAnywhere);
        // A process of a blocked application that starts before the next catalog is excluded from
        // its first window, also when none of the application's processes runs now.
        std::vector<ContentFilter::ApplicationIdentity> identities;
        for (const AppIdentity& a : rules.applications) {
            identities.push_back({a.bundleIdentifier, a.applicationName});
            if (catalog.liveApplications({a}).empty()) notRunning.push_back(a.id());
        }
        filter->setExcludedIdentities(std::move(identities));

        // Hidden windows, the program's own windows and those of excluded applications must not
        // stretch the frame around content that the output does not show.
        std::vector<CaptureWindowRef> leftOut = windows;
        append(leftOut, catalog.selfWindows());
        frameWindows = catalog.liveWindows(selectedDisplayID, leftOut, applications);
    } else {
        const std::vector<CaptureApplicationRef> matched = catalog.liveApplications(members(rules.applications));
        std::vector<CaptureWindowRef> named;
        for (const AppIdentity& identity : rules.applications) append(named, catalog.liveWindows(identity, selectedDisplayID));
        for (const WindowIdentity& identity : rules.windows) append(named, catalog.liveWindows(identity, selectedDisplayID));
        // A window can be matched by an application rule and by a window rule as well; it is kept
        // once.
        named = uniqued(named, numberOf);

        // The program's own processes are dropped even when a rule names them. A window without an
        // owner cannot be tested this way and stays in the list; if it is the program's own, the
        // withhold step after this branch deals with it.
        std::unordered_set<std::int32_t> ownProcesses;
        for (const auto& a : catalog.selfApplications()) ownProcesses.insert(a->processID);
        std::unordered_set<std::int32_t> includedProcesses;
        for (const auto& a : matched)
            if (!ownProcesses.contains(a->processID)) {
                applications.push_back(a);
                includedProcesses.insert(a->processID);
            }
        for (const auto& w : named)
            if (!w->owningApplication || !ownProcesses.contains(w->owningApplication->processID)) windows.push_back(w);
        // A chosen application with a live process but no window on this display still counts as a
        // selection, so the result is a plan and not a blank.
        if (applications.empty() && windows.empty()) return CaptureBuildResult::blank(OutputBlankReason::nothingSelected);

        // Windows of an included process are shown through that process already, so only the
        // others are excepted. With process 100 included, window 7 of process 100 and window 9 of
        // process 200 leave just 9 here, while the signature lists both.
        std::vector<CaptureWindowRef> excepted;
        for (const auto& w : windows)
            if (!w->owningApplication || !includedProcesses.contains(w->owningApplication->processID))
                excepted.push_back(w);
        filter = ContentFilter::includingApplications(liveDisplay, applications, std::move(excepted));
        filter->setIncludeMenuBar(false);
        frameWindows = windows;
    }

    // Must follow every other change to the filter, in either branch, because the answer depends
    // on what the filter permits at this point.
    const auto ownLetThrough = ownWindowsLetThrough(*filter, catalog);
    withhold(*filter, ownLetThrough);
    const Rect source = sanitizedSourceRect(display, outputFrameMode, frameWindows);
    std::string signature = planSignature(source, outputContentMode, policy.mode, display, applications, windows,
                                          outputFrameMode, ownLetThrough);
    // Blocked applications not running are in no process list: the stream must hear of them too.
    if (!notRunning.empty()) {
        // The rules are an unordered set, so without sorting the same absent applications could
        // give a different signature on the next build.
        std::sort(notRunning.begin(), notRunning.end());
        std::string ids;
        for (const auto& id : notRunning) ids += (ids.empty() ? "" : ",") + id;
        signature += ":absent[" + ids + "]";
    }
    return CaptureBuildResult::capture(
        CapturePlan{std::move(*filter), display, std::move(signature), source, source.size(), true, false});
}

Rect CaptureFilterBuilder::sanitizedSourceRect(const ShareableDisplay& display, OutputFrameMode frameMode,
                                               const std::vector<CaptureWindowRef>& frameWindows) const {
    if (frameMode == OutputFrameMode::screen) return visibleScreenRect(display);
    // No usable window gives no bounds, and the whole display is used so that the source is never
    // an empty rectangle for that reason.
    const auto bounds = contentBounds(frameWindows, display.frame);
    if (!bounds) return wholeDisplay(display);
    // Window frames share the desktop's coordinates, so the display's origin is taken off: on a
    // display starting at x 1920, bounds at x 2000 become 80.
    return bounds->offsetBy(-display.frame.minX(), -display.frame.minY());
}

// Two plans count as the same when this text is equal, so anything that changes the picture or the
// filter has to appear in it. The entries of all three lists are dereferenced without a check and
// must not be null.
std::string CaptureFilterBuilder::planSignature(const Rect& sourceRect, OutputContentMode contentMode,
                                                VisibilityMode visibilityMode, const ShareableDisplay& display,
                                                const std::vector<CaptureApplicationRef>& applications,
                                                const std::vector<CaptureWindowRef>& windows,
                                                OutputFrameMode frameMode,
                                                const std::vector<CaptureWindowRef>& withheldOwnWindows) {
    std::vector<std::int32_t> processes;
    for (const auto& a : applications) processes.push_back(a->processID);
    std::vector<std::uint32_t> numbers;
    for (const auto& w : windows) numbers.push_back(w->windowID);

    std::string s;
    s += toString(contentMode);
    s += ":";
    s += toString(visibilityMode);
    s += ":";
    s += toString(frameMode);
    s += ":" + std::to_string(display.id);
    s += ":" + truncated(display.pixelSize.width) + "x" + truncated(display.pixelSize.height);
    s += ":apps[" + joined(processes) + "]";
    s += ":windows[" + joined(numbers) + "]:";
    s += text::formatFixed2(sourceRect.x) + "," + text::formatFixed2(sourceRect.y) + "," +
         text::formatFixed2(sourceRect.width) + "," + text::formatFixed2(sourceRect.height);
    // Added only when there are such windows, so the text changes as soon as one of the program's
    // own windows has to be withheld or no longer does.
    if (!withheldOwnWindows.empty()) {
        std::vector<std::uint32_t> own;
        for (const auto& w : withheldOwnWindows) own.push_back(w->windowID);
        s += ":self[" + joined(own) + "]";
    }
    return s;
}

Rect CaptureFilterBuilder::visibleScreenRect(const ShareableDisplay& display) const {
    if (screens_) {
        for (const ScreenInfo& screen : screens_->screens()) {
            if (screen.displayNumber != display.id) continue;
            const double x = std::max(0.0, screen.visibleFrame.minX() - screen.frame.minX());
            // Measured down from the frame's upper y edge, which turns a y-up screen frame into a
            // top-down offset. With a frame from 0 to 900 and a visible part from 50 to 875, y is
            // 25 and the height 825.
            const double y = std::max(0.0, screen.frame.maxY() - screen.visibleFrame.maxY());
            return Rect{x, y, screen.visibleFrame.width, screen.visibleFrame.height};
        }
    }
    return wholeDisplay(display);
}

std::optional<Rect> CaptureFilterBuilder::contentBounds(const std::vector<CaptureWindowRef>& windows,
                                                        const Rect& within) {
    Rect united = Rect::null();
    bool any = false;
    for (const auto& w : windows) {
        if (!w || !w->isOnScreen) continue;
        const Rect overlap = w->frame.intersection(within);
        // A window that touches the display by one unit or less, such as the edge of one on the
        // neighbouring display, must not pull the frame towards it.
        if (overlap.isNull() || overlap.width <= 1.0 || overlap.height <= 1.0) continue;
        // Negative insets add a margin of 12 on each side, and the second intersection keeps it on
        // the display: on one from 0 to 1000, a window from 5 to 500 grows to -7 to 512 and is cut
        // to 0 to 512.
        const Rect grown = overlap.insetBy(-12.0, -12.0).intersection(within);
        if (grown.isNull()) continue;
        united = united.united(grown);
        any = true;
    }
    if (!any) return std::nullopt;
    return united.integral();
}

}  // namespace qm
