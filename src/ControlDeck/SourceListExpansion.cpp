/*
 * Decides which application cards are open. The set holds only the user's own openings; isExpanded
 * adds the passing reasons on top without storing them, so they end by themselves.
 */
#include "ControlDeck/SourceListExpansion.h"

namespace qm {

bool SourceListExpansion::isExpanded(const ShareableApp& app, const std::string& searchQuery, bool isListed,
                                     SourceVisibilityState visibility) const {
    return isOpenedByUser(app) || !searchQuery.empty() || isListed || visibility == SourceVisibilityState::partial;
}

void SourceListExpansion::toggle(const ShareableApp& app, bool isExpandedNow) { setExpanded(!isExpandedNow, app); }

void SourceListExpansion::setExpanded(bool expanded, const ShareableApp& app) {
    if (expanded) {
        identifiers_.insert(app.identity.id());
    } else {
        // Erasing an identifier that is not in the set does nothing.
        identifiers_.erase(app.identity.id());
    }
}

bool SourceListExpansion::isOpenedByUser(const ShareableApp& app) const {
    return identifiers_.contains(app.identity.id());
}

}  // namespace qm
