#pragma once

#include <string>
#include <vector>

#include "Model/ShareableApp.h"
#include "Model/ShareableWindow.h"
#include "Model/VisibilityPolicy.h"
#include "Runtime/Published.h"
#include "ViewModels/SourceVisibilityState.h"

namespace qm {

// The source list's model: the search text and the applications of the selected display that match
// it. Fed by the main view model; main thread only.
class AppListViewModel {
  public:
    explicit AppListViewModel(RunLoop& loop);
    AppListViewModel(const AppListViewModel&) = delete;
    AppListViewModel& operator=(const AppListViewModel&) = delete;

    const Published<std::string>& searchQuery() const { return searchQuery_; }
    // Stores the text and filters again before returning, so the list follows the typing.
    void setSearchQuery(std::string query);

    // Written only by applyFilter().
    const Published<std::vector<ShareableApp>>& applications() const { return applications_; }

    // Plain fields the main view model writes before it calls applyFilter(); they notify nobody.
    std::vector<ShareableApp> allApplications;
    VisibilityPolicy policy;

    void applyFilter();

    // Never partial: a window is either listed by the rules in force or not.
    SourceVisibilityState visibilityState(const ShareableWindow& window) const;

  private:
    Published<std::string> searchQuery_;
    Published<std::vector<ShareableApp>> applications_;
};

}  // namespace qm
