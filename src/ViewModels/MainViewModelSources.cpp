// The source operations and the texts of the deck.

#include <algorithm>
#include <string>
#include <unordered_map>

#include "ViewModels/MainViewModel.h"
#include "ViewModels/SourceRules.h"

namespace qm {

// The entry's windows win over the application's own when an entry is given; a null entry means
// the windows carried by app are used.
std::vector<WindowIdentity> MainViewModel::windowIdentities(const ShareableApp& app, const ShareableApp* entry) {
    const std::vector<ShareableWindow>& windows = entry ? entry->windows : app.windows;
    std::vector<WindowIdentity> identities;
    identities.reserve(windows.size());
    for (const auto& window : windows) identities.push_back(windowIdentity(window));
    return identities;
}

std::vector<WindowIdentity> MainViewModel::windowIdentities(const ShareableApp& app) const {
    // The catalog's entry for the selected display, when it still lists the application.
    const std::vector<ShareableApp> onDisplay = applicationsOnSelectedDisplay();
    const auto entry = std::find_if(onDisplay.begin(), onDisplay.end(), [&](const ShareableApp& candidate) {
        return candidate.identity == app.identity;
    });
    // The entry pointer leads into the local onDisplay, which lives until this call has returned
    // its own vector of identities.
    return windowIdentities(app, entry != onDisplay.end() ? &*entry : nullptr);
}

// Both answers come from one count of listed windows. For an application with three windows and no
// rule of its own, three listed windows make it listed, one makes it partial, and none leaves it
// unlisted.
MainViewModel::SourceCheck MainViewModel::sourceCheck(const ShareableApp& app,
                                                      const std::vector<WindowIdentity>& identities) const {
    const RuleSet& rules = policy_.get().activeRules();
    const auto listedWindows =
        std::count_if(identities.begin(), identities.end(),
                      [&](const WindowIdentity& identity) { return isListed(rules, identity); });
    SourceCheck check;
    // The check for emptiness matters: without it, an application with no windows would compare 0
    // with 0 and count as listed.
    check.isListed = rules.applications.contains(app.identity) ||
                     (!identities.empty() && listedWindows == static_cast<std::ptrdiff_t>(identities.size()));
    // The mode decides what being listed means. A listed source is shown under an allow list and
    // hidden otherwise, and an unlisted one is the reverse; partial is the same in both.
    const bool allowList = policy_.get().mode == VisibilityMode::allowList;
    if (check.isListed) {
        check.visibility = allowList ? SourceVisibilityState::shown : SourceVisibilityState::hidden;
    } else if (listedWindows > 0) {
        check.visibility = SourceVisibilityState::partial;
    } else {
        check.visibility = allowList ? SourceVisibilityState::hidden : SourceVisibilityState::shown;
    }
    return check;
}

bool MainViewModel::isAppListed(const ShareableApp& app) const {
    return sourceCheck(app, windowIdentities(app)).isListed;
}

void MainViewModel::toggleWindow(const ShareableWindow& window, const ShareableApp& app) {
    const WindowIdentity identity = windowIdentity(window);
    const std::vector<WindowIdentity> siblings = windowIdentities(app);
    // The edit is made on a copy and published by a single set. The rules reference points into
    // that copy, so it must not be used after the move below.
    VisibilityPolicy policy = policy_.get();
    RuleSet& rules = policy.activeRules();
    // With the application itself listed, the toggle always takes the window out, even if the
    // window has no entry of its own. Otherwise it flips the window's own entry.
    const bool included =
        rules.applications.contains(window.application) ? false : !rules.windows.contains(identity);
    rules.setWindow(identity, included, siblings);
    policy_.set(std::move(policy));
    syncAppList();
    scheduleCaptureUpdate();
    schedulePersistence();
}

SourceVisibilityState MainViewModel::visibilityState(const ShareableApp& app) const {
    return sourceCheck(app, windowIdentities(app)).visibility;
}

// Results are in the order of apps, one for each. The map replaces a search of onDisplay per
// application, and its pointers are valid because onDisplay outlives the call.
std::vector<MainViewModel::SourceCheck> MainViewModel::sourceChecks(const std::vector<ShareableApp>& apps,
                                                                   const std::vector<ShareableApp>& onDisplay) const {
    // The first entry of each identity, as the single lookup takes it.
    std::unordered_map<AppIdentity, const ShareableApp*> entries;
    entries.reserve(onDisplay.size());
    // Emplace leaves an existing key alone, so a repeated identity keeps its first entry.
    for (const auto& candidate : onDisplay) entries.emplace(candidate.identity, &candidate);
    std::vector<SourceCheck> checks;
    checks.reserve(apps.size());
    for (const auto& app : apps) {
        const auto entry = entries.find(app.identity);
        checks.push_back(sourceCheck(app, windowIdentities(app, entry != entries.end() ? entry->second : nullptr)));
    }
    return checks;
}

std::vector<MainViewModel::SourceCheck> MainViewModel::sourceChecks(const std::vector<ShareableApp>& apps) const {
    return sourceChecks(apps, applicationsOnSelectedDisplay());
}

MainViewModel::SourceReading MainViewModel::readSources(const std::vector<ShareableApp>& apps) const {
    // Read once and used for both parts, so the summary and the checks describe the same list.
    const std::vector<ShareableApp> onDisplay = applicationsOnSelectedDisplay();
    return SourceReading{sourceSummary(onDisplay), sourceChecks(apps, onDisplay)};
}

// The fallback text also covers a selected number that the display list doesn't contain.
std::string MainViewModel::selectedDisplayName() const {
    const auto& selected = selectedDisplayID_.get();
    if (selected) {
        for (const auto& display : displays_.get()) {
            if (display.id == *selected) return display.name;
        }
    }
    return "Not Selected";
}

std::string MainViewModel::sourceSummary() const { return sourceSummary(applicationsOnSelectedDisplay()); }

// Two applications with 3 and 1 windows give "2 apps", a bullet and "4 windows".
std::string MainViewModel::sourceSummary(const std::vector<ShareableApp>& apps) {
    std::size_t windows = 0;
    for (const auto& app : apps) windows += app.windows.size();
    return std::to_string(apps.size()) + " apps \u2022 " + std::to_string(windows) + " windows";
}

// Application and window rules count alike, and only those of the active rule set: two of one and
// one of the other read "3 rules".
std::string MainViewModel::ruleCountText() const {
    const RuleSet& rules = policy_.get().activeRules();
    const std::size_t count = rules.applications.size() + rules.windows.size();
    return count == 1 ? "1 rule" : std::to_string(count) + " rules";
}

bool MainViewModel::hasRules() const {
    const RuleSet& rules = policy_.get().activeRules();
    return !rules.applications.empty() || !rules.windows.empty();
}

// Edits such as toggleWindow change the policy without touching activePresetID_. The comparison is
// what withholds the title then, and undoing the edit brings it back.
std::optional<std::string> MainViewModel::activePresetTitle() const {
    const auto& activeID = activePresetID_.get();
    if (!activeID) return std::nullopt;
    const SharePreset* active = preset(*activeID);
    if (!active || !presetMatchesCurrentState(*active)) return std::nullopt;
    return active->title;
}

}  // namespace qm
