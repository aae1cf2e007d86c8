/*
 * Narrows the applications handed in by the main view model to those matching the search text and
 * publishes the result. Every change of the text or of the input fields takes effect through
 * applyFilter, which starts again from the full list, so a shorter query brings entries back.
 */
#include "ViewModels/AppListViewModel.h"

#include "Model/Text.h"
#include "ViewModels/SourceRules.h"

namespace qm {
namespace {

// The query must already be lowercased; only the text is folded here.
bool containsQuery(std::string_view text, const std::string& query) {
    return text::lowercased(text).find(query) != std::string::npos;
}

bool windowMatches(const ShareableWindow& window, const std::string& query) {
    std::string title = text::trimmed(window.title);
    // A blank title is matched by this placeholder, so typing "untitled" finds such windows.
    if (title.empty()) title = "Untitled Window";
    return containsQuery(title, query);
}

}  // namespace

AppListViewModel::AppListViewModel(RunLoop& loop)
    : searchQuery_(loop, std::string()), applications_(loop, {}) {}

void AppListViewModel::setSearchQuery(std::string query) {
    searchQuery_.set(std::move(query));
    applyFilter();
}

void AppListViewModel::applyFilter() {
    const std::string trimmedQuery = text::trimmed(searchQuery_.get());
    if (trimmedQuery.empty()) {
        applications_.set(allApplications);
        return;
    }
    const std::string query = text::lowercased(trimmedQuery);
    std::vector<ShareableApp> result;
    for (const auto& app : allApplications) {
        // A match on the application's name or identifier keeps all its windows. Otherwise a copy
        // keeps just the windows whose titles match, and an application left with none is dropped.
        if (containsQuery(app.applicationName, query) ||
            (app.bundleIdentifier && containsQuery(*app.bundleIdentifier, query))) {
            result.push_back(app);
            continue;
        }
        ShareableApp reduced = app;
        reduced.windows.clear();
        for (const auto& window : app.windows) {
            if (windowMatches(window, query)) reduced.windows.push_back(window);
        }
        if (!reduced.windows.empty()) result.push_back(std::move(reduced));
    }
    applications_.set(std::move(result));
}

// Being listed means opposite things in the two modes: a listed window is shown under allowList
// and hidden otherwise.
SourceVisibilityState AppListViewModel::visibilityState(const ShareableWindow& window) const {
    const bool listed = isListed(policy.activeRules(), windowIdentity(window));
    if (policy.mode == VisibilityMode::allowList)
        return listed ? SourceVisibilityState::shown : SourceVisibilityState::hidden;
    return listed ? SourceVisibilityState::hidden : SourceVisibilityState::shown;
}

}  // namespace qm
