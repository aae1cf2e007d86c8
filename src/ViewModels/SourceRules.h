#pragma once

#include "Model/RuleSet.h"
#include "Model/ShareableWindow.h"
#include "Model/WindowIdentity.h"

namespace qm {

// The identity a rule for this window carries: its application, its title and its number now.
inline WindowIdentity windowIdentity(const ShareableWindow& window) {
    return WindowIdentity{window.application, window.title, window.id};
}

// A window is listed when its whole application is, or the window itself.
inline bool isListed(const RuleSet& rules, const WindowIdentity& identity) {
    return rules.applications.contains(identity.application) || rules.windows.contains(identity);
}

}  // namespace qm
