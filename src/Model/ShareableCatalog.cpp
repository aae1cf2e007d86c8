/*
 * Builds a searchable picture of one snapshot of shareable content and answers which windows and
 * applications an identity or display refers to. The constructor sets the program's own windows
 * apart, keeps the remaining ordinary windows as live references, and derives from them the sorted
 * application list. It also computes the match and title keys once, in vectors that run parallel
 * to the live lists, so the const lookups afterwards only compare ready keys. A lookup by identity
 * thus goes through matchKey and keysMatch, then through isOnDisplay when a display is asked for.
 */
#include "Model/ShareableCatalog.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "Model/Text.h"

namespace qm {

namespace {

// Titles compare trimmed, lower-cased and canonically composed, as rules compare them.
std::string titleKey(std::string_view title) { return text::nfc(text::lowercased(text::trimmed(title))); }
// The title is bounded before it is normalized, so the key of a live window and the key of a
// stored rule title are cut the same way.
std::string titleKey(const CaptureWindow& window) { return ShareableCatalog::windowTitleKey(window); }

bool hasActiveWindow(const ShareableApp& app) {
    return std::any_of(app.windows.begin(), app.windows.end(), [](const ShareableWindow& w) { return w.isActive; });
}

// The sort is stable, so applications that tie on activity and name keep the order they came in.
void sortApplications(std::vector<ShareableApp>& apps, const Collator& collator) {
    std::stable_sort(apps.begin(), apps.end(), [&collator](const ShareableApp& a, const ShareableApp& b) {
        return ShareableCatalog::applicationOrder(a, b, collator);
    });
}

}  // namespace

ShareableCatalog::ShareableCatalog(const ShareableContent& content, std::int32_t selfProcessID,
                                   const std::optional<std::string>& selfBundleIdentifier,
                                   const WindowNumberSet& windowNumbers, const Screens& screens,
                                   const Collator& collator) {
    // Either test is enough: another process with the same bundle identifier also counts as the
    // program itself. A window without an owner is not recognized here, only through
    // windowNumbers.
    const auto isOwnApplication = [&](const CaptureApplication* app) {
        if (!app) return false;
        return app->processID == selfProcessID || (selfBundleIdentifier && app->bundleIdentifier == *selfBundleIdentifier);
    };

    // This pass must finish before liveWindows_ is filled, which leaves out each number collected
    // here. Own windows are taken on any layer, live windows only on layer 0.
    std::unordered_set<std::uint32_t> ownNumbers;
    for (const auto& w : content.windows) {
        if (!w) continue;
        if (windowNumbers.contains(w->windowID) || isOwnApplication(w->owningApplication.get())) {
            selfWindows_.push_back(w);
            ownNumbers.insert(w->windowID);
        }
    }
    for (const auto& d : content.displays)
        if (d) liveDisplaysByID_.emplace(d->displayID, d);
    for (const auto& a : content.applications)
        if (a && isOwnApplication(a.get())) selfApplications_.push_back(a);
    for (const auto& w : content.windows)
        if (w && w->windowLayer == 0 && w->owningApplication && !ownNumbers.contains(w->windowID))
            liveWindows_.push_back(w);
    // Keys are shared per application object: ten windows pointing to the same owner cost one
    // matchKey call and store the same index ten times. The map uses addresses, which stay valid
    // because content holds the references throughout the constructor.
    std::unordered_map<const CaptureApplication*, std::size_t> keyIndex;
    const auto keyOf = [&](const CaptureApplication& app) {
        auto [it, isNew] = keyIndex.try_emplace(&app, matchKeys_.size());
        if (isNew) matchKeys_.push_back(matchKey(app));
        return it->second;
    };
    // Entry i of liveWindowKeys_ and of liveTitleKeys_ belongs to liveWindows_[i]. Whoever filters
    // or reorders one of the three must do the same to the others, or lookups will match the wrong
    // window.
    liveTitleKeys_.reserve(liveWindows_.size());
    for (const auto& w : liveWindows_) {
        liveWindowKeys_.push_back(keyOf(*w->owningApplication));
        liveTitleKeys_.push_back(titleKey(*w));
    }

    for (auto& [identity, windows] : groupWindowsByApplication(liveWindows_))
        if (auto app = ShareableApp::make(identity, windows, collator)) applications_.push_back(std::move(*app));
    sortApplications(applications_, collator);

    for (const auto& d : content.displays) {
        if (!d) continue;
        const Size logical{double(d->width), double(d->height)};
        // A display the screens cannot size is taken at one pixel a point rather than at zero.
        const Size pixels = screens.displayPixelSize(d->displayID).value_or(logical);
        displays_.push_back(ShareableDisplay{d->displayID, displayName(d->displayID, screens), d->frame, logical, pixels});
    }
    std::stable_sort(displays_.begin(), displays_.end(), displayOrder);

    // The same pairing holds here: entry i of liveApplicationKeys_ is the index in matchKeys_ for
    // liveApplications_[i]. Applications without a live window are included.
    for (const auto& a : content.applications)
        if (a) {
            liveApplications_.push_back(a);
            liveApplicationKeys_.push_back(keyOf(*a));
        }
}

std::string ShareableCatalog::windowTitleKey(const CaptureWindow& window) {
    return titleKey(text::boundedName(window.title.value_or("")));
}

// Active windows come first, then those on screen, and only then does the title decide. An active
// window "Zebra" therefore precedes an inactive window "Apple".
bool ShareableCatalog::windowOrder(const WindowOrderKey& a, const WindowOrderKey& b, const Collator& collator) {
    if (a.isActive != b.isActive) return a.isActive;
    if (a.isOnScreen != b.isOnScreen) return a.isOnScreen;
    return collator.compare(a.title, b.title) < 0;
}

// A bundle identifier that is blank after trimming becomes none, so that matching falls back to
// the name instead of comparing blank identifiers.
AppIdentity ShareableCatalog::identity(const CaptureApplication* owner) {
    if (!owner) return AppIdentity{std::nullopt, "Unknown App"};
    std::string bundle = text::trimmed(text::boundedName(owner->bundleIdentifier));
    return AppIdentity{bundle.empty() ? std::nullopt : std::optional<std::string>(std::move(bundle)),
                       text::trimmed(text::boundedName(owner->applicationName))};
}

// When the identity has a bundle identifier, it alone decides: an application with the same name
// but another bundle identifier does not match. The name, compared without regard to case, counts
// only for identities without one.
bool ShareableCatalog::matches(const CaptureApplication* application, const AppIdentity& identity) {
    if (!application) return false;
    if (identity.bundleIdentifier)
        return text::trimmed(text::boundedName(application->bundleIdentifier)) == *identity.bundleIdentifier;
    return text::caseInsensitiveEqual(text::trimmed(text::boundedName(application->applicationName)),
                                      identity.applicationName);
}

// Folds and composes the name in advance, so that keysMatch can use plain string equality where
// matches needs a case-insensitive comparison.
ShareableCatalog::MatchKey ShareableCatalog::matchKey(const AppIdentity& identity) {
    return MatchKey{identity.bundleIdentifier, text::nfc(text::caseFolded(identity.applicationName))};
}

ShareableCatalog::MatchKey ShareableCatalog::matchKey(const CaptureApplication& application) {
    return MatchKey{text::trimmed(text::boundedName(application.bundleIdentifier)),
                    text::nfc(text::caseFolded(text::trimmed(text::boundedName(application.applicationName))))};
}

// An identity's key holds its bundle identifier when it has one; an application's always does.
bool ShareableCatalog::keysMatch(const MatchKey& application, const MatchKey& identity) {
    // The two arguments are not interchangeable, since only the identity's side chooses between
    // bundle identifier and name.
    if (identity.bundleIdentifier) return application.bundleIdentifier == identity.bundleIdentifier;
    return application.foldedName == identity.foldedName;
}

std::vector<std::pair<AppIdentity, std::vector<CaptureWindowRef>>> ShareableCatalog::groupWindowsByApplication(
    const std::vector<CaptureWindowRef>& windows) {
    std::vector<std::pair<AppIdentity, std::vector<CaptureWindowRef>>> groups;
    // Maps to a position in groups rather than to a reference, because growing the vector would
    // invalidate references. Groups appear in the order of their first window, and windows keep
    // their order inside a group.
    std::unordered_map<AppIdentity, std::size_t> indexByIdentity;
    for (const auto& w : windows) {
        if (!w) continue;
        AppIdentity key = identity(w->owningApplication.get());
        // try_emplace copies the key, which leaves it intact for the move into groups on the next
        // line.
        auto [it, isNew] = indexByIdentity.try_emplace(key, groups.size());
        if (isNew) groups.emplace_back(std::move(key), std::vector<CaptureWindowRef>{});
        groups[it->second].second.push_back(w);
    }
    return groups;
}

bool ShareableCatalog::windowOrder(const CaptureWindow& a, const CaptureWindow& b, const Collator& collator) {
    return windowOrder(WindowOrderKey::of(a), WindowOrderKey::of(b), collator);
}

bool ShareableCatalog::applicationOrder(const ShareableApp& a, const ShareableApp& b, const Collator& collator) {
    const bool aActive = hasActiveWindow(a), bActive = hasActiveWindow(b);
    if (aActive != bActive) return aActive;
    return collator.compareCaseInsensitive(a.applicationName, b.applicationName) < 0;
}

// Orders displays by left edge, with the smaller minY first when the left edges are equal.
bool ShareableCatalog::displayOrder(const ShareableDisplay& a, const ShareableDisplay& b) {
    if (a.frame.minX() != b.frame.minX()) return a.frame.minX() < b.frame.minX();
    return a.frame.minY() < b.frame.minY();
}

std::string ShareableCatalog::displayName(std::uint32_t displayID, const Screens& screens) {
    for (const ScreenInfo& screen : screens.screens())
        if (screen.displayNumber == displayID) return screen.localizedName;
    return "Display " + std::to_string(displayID);
}

// The pointer leads into displays_ and must not outlive the catalog; it is null for an unknown
// number.
const ShareableDisplay* ShareableCatalog::display(std::uint32_t displayID) const {
    auto it = std::find_if(displays_.begin(), displays_.end(),
                           [displayID](const ShareableDisplay& d) { return d.id == displayID; });
    return it == displays_.end() ? nullptr : &*it;
}

// No display, or one the catalog does not know, places no restriction. Otherwise the overlap must
// exceed one point in both directions: on a display spanning x 0 to 1920, a window starting at
// 1919 overlaps by exactly 1 and is not on it, while one starting at 1918 can be.
bool ShareableCatalog::isOnDisplay(std::optional<std::uint32_t> displayID, const Rect& frame) const {
    if (!displayID) return true;
    const ShareableDisplay* d = display(*displayID);
    if (!d) return true;
    const Rect overlap = frame.intersection(d->frame);
    return !overlap.isNull() && overlap.width > 1.0 && overlap.height > 1.0;
}

std::vector<ShareableApp> ShareableCatalog::applications(std::optional<std::uint32_t> onDisplay,
                                                         const Collator& collator) const {
    // Without a known display nothing would be filtered out, so the list sorted by the constructor
    // is returned and the collator is not used.
    if (!onDisplay || !display(*onDisplay)) return applications_;
    std::vector<ShareableApp> result;
    for (const ShareableApp& app : applications_) {
        ShareableApp reduced = app;
        std::erase_if(reduced.windows, [&](const ShareableWindow& w) { return !isOnDisplay(onDisplay, w.frame); });
        if (!reduced.windows.empty()) result.push_back(std::move(reduced));
    }
    // Sorting again is needed because an application may have lost its active window to the filter
    // and then no longer belongs among the active ones.
    sortApplications(result, collator);
    return result;
}

std::vector<CaptureWindowRef> ShareableCatalog::liveWindows(const AppIdentity& application,
                                                            std::optional<std::uint32_t> onDisplay) const {
    const MatchKey key = matchKey(application);
    std::vector<CaptureWindowRef> result;
    for (std::size_t i = 0; i < liveWindows_.size(); ++i)
        if (keysMatch(matchKeys_[liveWindowKeys_[i]], key) && isOnDisplay(onDisplay, liveWindows_[i]->frame))
            result.push_back(liveWindows_[i]);
    return result;
}

std::vector<CaptureApplicationRef> ShareableCatalog::liveApplications(const std::vector<AppIdentity>& matching) const {
    std::vector<CaptureApplicationRef> result;
    // Holds the process numbers already returned, so an application matched by two identities
    // appears once, at the place of the first. The insertion below runs only after a key match, so
    // an application that does not match cannot claim a number.
    std::unordered_set<std::int32_t> taken;
    for (const AppIdentity& identity : matching) {
        const MatchKey key = matchKey(identity);
        for (std::size_t i = 0; i < liveApplications_.size(); ++i)
            if (keysMatch(matchKeys_[liveApplicationKeys_[i]], key) &&
                taken.insert(liveApplications_[i]->processID).second)
                result.push_back(liveApplications_[i]);
    }
    return result;
}

std::vector<CaptureWindowRef> ShareableCatalog::liveWindows(const WindowIdentity& matching,
                                                            std::optional<std::uint32_t> onDisplay) const {
    const MatchKey key = matchKey(matching.application);
    // The window number takes precedence over the title. If the numbered window belongs to the
    // right application but lies on another display, the result is empty and no window with the
    // same title stands in for it.
    if (matching.lastWindowID) {
        // A number the system gave another application since is not this rule's window.
        for (std::size_t i = 0; i < liveWindows_.size(); ++i) {
            if (liveWindows_[i]->windowID != *matching.lastWindowID) continue;
            if (!keysMatch(matchKeys_[liveWindowKeys_[i]], key)) continue;
            if (isOnDisplay(onDisplay, liveWindows_[i]->frame)) return {liveWindows_[i]};
            return {};
        }
    }
    // Reached when the rule has no number, or no live window of its application carries that
    // number. Several windows may share the title, and all of them on the display are returned.
    const std::string wanted = titleKey(text::boundedName(matching.windowTitle));
    std::vector<CaptureWindowRef> result;
    for (std::size_t i = 0; i < liveWindows_.size(); ++i) {
        const auto& w = liveWindows_[i];
        if (liveTitleKeys_[i] == wanted && keysMatch(matchKeys_[liveWindowKeys_[i]], key) &&
            isOnDisplay(onDisplay, w->frame))
            result.push_back(w);
    }
    return result;
}

std::vector<CaptureWindowRef> ShareableCatalog::liveWindows(
    std::optional<std::uint32_t> onDisplay, const std::vector<CaptureWindowRef>& excludingWindows,
    const std::vector<CaptureApplicationRef>& excludingApplications) const {
    // Exclusion goes by window and process number, not by object, so references obtained from
    // another snapshot work too. Excluding an application removes the windows of every owner with
    // its process number.
    std::unordered_set<std::uint32_t> windowNumbers;
    for (const auto& w : excludingWindows)
        if (w) windowNumbers.insert(w->windowID);
    std::unordered_set<std::int32_t> processes;
    for (const auto& a : excludingApplications)
        if (a) processes.insert(a->processID);
    std::vector<CaptureWindowRef> result;
    for (const auto& w : liveWindows_) {
        if (windowNumbers.contains(w->windowID)) continue;
        if (w->owningApplication && processes.contains(w->owningApplication->processID)) continue;
        if (isOnDisplay(onDisplay, w->frame)) result.push_back(w);
    }
    return result;
}

}  // namespace qm
