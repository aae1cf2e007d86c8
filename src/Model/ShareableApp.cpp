/*
 * Turns one application's group of captured windows into a source list entry, and gives that entry
 * equality and hashing. make orders the windows with ShareableCatalog's window order, filters them
 * by title and visibility, then takes the process details from the group's first window. The
 * ShareableCatalog constructor calls it once per group and skips a group that gives none.
 */
#include "Model/ShareableApp.h"

#include <algorithm>

#include "Model/Hashing.h"
#include "Model/ShareableCatalog.h"
#include "Model/Text.h"

namespace qm {

std::optional<ShareableApp> ShareableApp::make(const AppIdentity& identity, const std::vector<CaptureWindowRef>& windows,
                                               const Collator& collator) {
    // ShareableCatalog::identity gives "Unknown App" to windows without an owner, so their group
    // ends here.
    if (identity.applicationName.empty() || identity.applicationName == "Unknown App") return std::nullopt;

    using Keyed = std::pair<ShareableCatalog::WindowOrderKey, CaptureWindowRef>;
    // Sort keys are built once per window, not again in every comparison. Null references are left
    // out here, so the loop over the sorted windows can dereference freely.
    std::vector<Keyed> keyed;
    keyed.reserve(windows.size());
    for (const auto& w : windows)
        if (w) keyed.emplace_back(ShareableCatalog::WindowOrderKey::of(*w), w);
    std::stable_sort(keyed.begin(), keyed.end(), [&collator](const Keyed& a, const Keyed& b) {
        return ShareableCatalog::windowOrder(a.first, b.first, collator);
    });
    std::vector<CaptureWindowRef> sorted;
    sorted.reserve(keyed.size());
    for (auto& [key, w] : keyed) sorted.push_back(std::move(w));

    ShareableApp app;
    app.identity = identity;
    for (const auto& w : sorted) {
        const std::string title = text::boundedName(w->title.value_or(""));
        const std::string trimmedTitle = text::trimmed(title);
        // A window titled "Window", in any letter case, is dropped even when on screen; an
        // untitled one is dropped only when off screen.
        if (text::lowercased(trimmedTitle) == "window") continue;
        if (!w->isOnScreen && trimmedTitle.empty()) continue;
        app.windows.push_back(ShareableWindow{w->windowID, title, w->frame, w->isOnScreen, w->isActive, identity});
    }
    if (app.windows.empty()) return std::nullopt;

    // This is the first window as passed in, not as sorted, and it counts even if the filter
    // dropped it.
    const CaptureWindowRef first = windows.empty() ? nullptr : windows.front();
    if (first && first->owningApplication) {
        app.processID = first->owningApplication->processID;
        app.applicationName = text::boundedName(first->owningApplication->applicationName);
        app.bundleIdentifier = text::boundedName(first->owningApplication->bundleIdentifier);
    } else {
        app.processID = 0;
        app.applicationName = identity.applicationName;
    }
    return app;
}

bool ShareableApp::operator==(const ShareableApp& other) const {
    if (bundleIdentifier.has_value() != other.bundleIdentifier.has_value()) return false;
    if (bundleIdentifier && !text::nfcEqual(*bundleIdentifier, *other.bundleIdentifier)) return false;
    return identity == other.identity && processID == other.processID &&
           text::nfcEqual(applicationName, other.applicationName) && windows == other.windows;
}

}  // namespace qm

std::size_t std::hash<qm::ShareableApp>::operator()(const qm::ShareableApp& app) const {
    using namespace qm::hashing;
    std::size_t seed = std::hash<qm::AppIdentity>{}(app.identity);
    combine(seed, std::hash<std::int32_t>{}(app.processID));
    // Equality compares names with nfcEqual, so the hash must use nfcHash: two spellings that
    // compare equal have to hash alike.
    combine(seed, qm::text::nfcHash(app.applicationName));
    combineOptional(seed, app.bundleIdentifier, qm::text::nfcHash);
    combine(seed, app.windows.size());
    for (const auto& w : app.windows) combine(seed, std::hash<qm::ShareableWindow>{}(w));
    return seed;
}
