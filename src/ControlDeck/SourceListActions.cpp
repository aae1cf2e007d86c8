/*
 * Turns the source list's clicks into changes of the session model. The two methods that edit
 * rules here copy the policy, change the copy and set it back whole, then sync the list, schedule
 * a capture update and schedule persistence. The others hand the call on to the model or one of
 * its parts.
 */
#include "ControlDeck/SourceListActions.h"

#include "ViewModels/MainViewModel.h"

namespace qm {

void SourceListActions::toggleApp(const ShareableApp& app) {
    // The windows and the listed state are read before the policy is replaced, because the new
    // state is the opposite of the current one: listed now means unlisted after.
    const std::vector<WindowIdentity> windows = model_->windowIdentities(app);
    const bool listed = model_->isAppListed(app);
    VisibilityPolicy policy = model_->policy().get();
    policy.setApplication(app.identity, windows, !listed);
    model_->policy().set(std::move(policy));
    model_->syncAppList();
    model_->scheduleCaptureUpdate();
    model_->schedulePersistence();
}

void SourceListActions::toggleWindow(const ShareableWindow& window, const ShareableApp& app) {
    model_->toggleWindow(window, app);
}

void SourceListActions::resetAllSources() {
    if (!model_->hasRules()) return;
    VisibilityPolicy policy = model_->policy().get();
    policy.activeRules() = RuleSet{};
    model_->policy().set(std::move(policy));
    model_->activePresetID().set(std::nullopt);
    model_->syncAppList();
    model_->scheduleCaptureUpdate();
    model_->schedulePersistence();
}

void SourceListActions::setSearchQuery(std::string query) {
    model_->appListViewModel().setSearchQuery(std::move(query));
}

void SourceListActions::requestPermission() { model_->permissionManager()->requestAccess(); }

void SourceListActions::openSystemSettings() { model_->permissionManager()->openSystemSettings(); }

}  // namespace qm
