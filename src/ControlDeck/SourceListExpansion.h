#pragma once

#include <string>
#include <unordered_set>

#include "Model/ShareableApp.h"
#include "ViewModels/SourceVisibilityState.h"

namespace qm {

// Which application cards of the source list are open. The user's openings are kept by the
// application's identifier, so two applications that share one open and close together, and an
// application that leaves the list and comes back is open again.
class SourceListExpansion {
  public:
    // Open when the user opened it, while any search text is typed (a single space counts), while the
    // application is listed, or while only some of its windows are.
    bool isExpanded(const ShareableApp& app, const std::string& searchQuery, bool isListed,
                    SourceVisibilityState visibility) const;
    // The chevron: the opposite of what the rule answers now. Closing a card that is open for another
    // reason only forgets the user's opening.
    void toggle(const ShareableApp& app, bool isExpandedNow);
    void setExpanded(bool expanded, const ShareableApp& app);
    bool isOpenedByUser(const ShareableApp& app) const;

  private:
    std::unordered_set<std::string> identifiers_;
};

}  // namespace qm
