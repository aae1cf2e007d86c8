/*
 * Decides whether a window may appear in a stream, from lists of windows and applications and the
 * menu bar switch. The factories fix the kind and the lists, and permits then weighs a window
 * against them, with withheld windows checked first. Excluding filters also compare applications
 * by identity, using keys prepared at construction and rebuilt when the excluded identities
 * change, so that a check per window need not normalise the lists again.
 */
#include "Platform/ContentFilter.h"

#include <algorithm>
#include <optional>

#include "Model/Text.h"

namespace qm {

ContentFilter::ContentFilter(Kind kind, CaptureDisplayRef display, std::vector<CaptureApplicationRef> apps,
                             std::vector<CaptureWindowRef> windows)
    : kind_(kind), display_(std::move(display)), applications_(std::move(apps)), windows_(std::move(windows)) {
    makeIdentityKeys();
}

// Replaces the earlier identities rather than adding to them. The keys are derived from this list,
// so it must not change without rebuilding them.
void ContentFilter::setExcludedIdentities(std::vector<ApplicationIdentity> identities) {
    excludedIdentities_ = std::move(identities);
    makeIdentityKeys();
}

// Folding can leave a name in a decomposed form, so NFC comes last; equal names then compare equal
// byte for byte. The bundle identifier is only trimmed and stays case sensitive.
ContentFilter::IdentityKey ContentFilter::identityKey(const std::string& bundleIdentifier,
                                                      const std::string& applicationName) {
    return IdentityKey{text::trimmed(bundleIdentifier), text::nfc(text::caseFolded(text::trimmed(applicationName)))};
}

// Other kinds get no keys, which makes sharesListedIdentity answer false at once. Window lists
// play no part, so changing them needs no rebuild.
void ContentFilter::makeIdentityKeys() {
    applicationKeys_.clear();
    if (kind_ != Kind::displayExcludingApplications) return;
    for (const auto& a : applications_)
        if (a) applicationKeys_.push_back(identityKey(a->bundleIdentifier, a->applicationName));
    for (const auto& i : excludedIdentities_)
        applicationKeys_.push_back(identityKey(i.bundleIdentifier.value_or(""), i.applicationName));
}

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
    return std::any_of(windows_.begin(), windows_.end(), [&](const auto& w) { return w && w->windowID == windowID; });
}

bool ContentFilter::withholds(std::uint32_t windowID) const {
    return std::any_of(withheldWindows_.begin(), withheldWindows_.end(),
                       [&](const auto& w) { return w && w->windowID == windowID; });
}

// An unknown owner matches nothing, so such a window is judged by its id and layer alone.
bool ContentFilter::listsApplication(const CaptureApplication* owner) const {
    if (!owner) return false;
    return std::any_of(applications_.begin(), applications_.end(),
                       [&](const auto& a) { return a && a->processID == owner->processID; });
}

bool ContentFilter::sharesListedIdentity(const CaptureApplication& owner) const {
    if (applicationKeys_.empty()) return false;
    // Worked out only when needed: the name is folded only if some listed application lacks a
    // bundle identifier.
    const std::string bundle = text::trimmed(owner.bundleIdentifier);
    std::optional<std::string> folded;
    for (const auto& key : applicationKeys_) {
        // A key with a bundle identifier is decided by that alone: an application with the same
        // name but another identifier does not match.
        if (!key.bundleIdentifier.empty()) {
            if (key.bundleIdentifier == bundle) return true;
            continue;
        }
        // A key with neither identifier nor name would otherwise match every nameless application.
        if (key.foldedName.empty()) continue;
        if (!folded) folded = text::nfc(text::caseFolded(text::trimmed(owner.applicationName)));
        // A key without an identifier and named " Editor " matches an owner called "EDITOR", even
        // if that owner has an identifier.
        if (*folded == key.foldedName) return true;
    }
    return false;
}

bool ContentFilter::permits(std::uint32_t windowID, int windowLayer, const CaptureApplication* owner) const {
    if (withholds(windowID)) return false;
    // Ordinary windows have layer 0; others need the menu bar switch unless a list names them.
    const bool chromeShown = windowLayer == 0 || includeMenuBar_;
    switch (kind_) {
        case Kind::displayExcludingWindows:
            return !listsWindow(windowID) && chromeShown;
        case Kind::displayExcludingApplications:
            // The exception must come before the application test, or a listed window of an
            // excluded application would be hidden.
            if (listsWindow(windowID)) return true;
            if (listsApplication(owner) || (owner && sharesListedIdentity(*owner))) return false;
            return chromeShown;
        case Kind::displayIncludingApplications:
            if (listsWindow(windowID) || listsApplication(owner)) return true;
            // An unlisted window at layer 0 is refused here, while panels and menus of unlisted
            // applications still follow the switch.
            return windowLayer != 0 && includeMenuBar_;
    }
    return false;
}

}  // namespace qm
