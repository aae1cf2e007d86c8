/*
 * Works out one snapshot of the source list from the session model and the user's openings. make()
 * fills the caption and the reset and checkbox values first, then picks one of three bodies: the
 * permission prompt goes before the empty state, and cards are built only for the list. A card
 * copies its application, takes its check from the shared reading, and gets window rows only when
 * it is expanded.
 */
#include "ControlDeck/SourceListContent.h"

#include <algorithm>

#include "Model/Text.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/SourceRules.h"

namespace qm {

// With NFC, a composed and a decomposed "é" give the same key, as they do in AppIdentity's
// equality. A missing bundle identifier stays nullopt and so differs from an empty one.
SourceListContent::CardKey SourceListContent::cardKey(const AppIdentity& identity) {
    std::optional<std::string> bundle;
    if (identity.bundleIdentifier) bundle = text::nfc(*identity.bundleIdentifier);
    return {std::move(bundle), text::nfc(identity.applicationName)};
}

std::string SourceListContent::windowCountText(std::size_t count) {
    return count == 1 ? "1 window" : std::to_string(count) + " windows";
}

SourceListContent SourceListContent::make(MainViewModel& model, const SourceListExpansion& expansion) {
    AppListViewModel& list = model.appListViewModel();
    const VisibilityPolicy& policy = model.policy().get();
    SourceListContent content;
    content.canReset = model.hasRules();
    // In block-list mode the rules name what to hide, so ticking a source there means "Hide".
    content.checkLabel = policy.mode == VisibilityMode::blockList ? "Hide" : "Show";

    const std::string& query = list.searchQuery().get();
    const std::vector<ShareableApp>& apps = list.applications().get();
    // The caption and every card's check from one reading of the catalog.
    MainViewModel::SourceReading reading = model.readSources(apps);
    content.caption = reading.summary + " ready. Expand an app to fine-tune the shared windows.";
    // Only `missing` brings the prompt; any other state goes on to the list. The caption is
    // already set, so the early returns carry it too.
    if (model.permissionState().get() == ScreenRecordingPermissionState::missing) {
        content.body = Body::permissionPrompt;
        return content;
    }
    if (apps.empty()) {
        content.body = Body::empty;
        // The query tells the two cases apart: without one there is nothing to list, with one the
        // search matched nothing.
        if (query.empty()) {
            content.emptyTitle = "No Shareable Sources";
            content.emptySymbol = "square.stack.3d.up.slash";
            content.emptyDescription =
                "Quillomere could not find shareable app windows yet. Try refreshing discovery or switching spaces.";
        } else {
            content.emptyTitle = "No Matching Sources";
            content.emptySymbol = "magnifyingglass";
            content.emptyDescription = "Try a different search query.";
        }
        return content;
    }

    content.body = Body::list;
    const RuleSet& rules = policy.activeRules();
    const std::vector<MainViewModel::SourceCheck>& checks = reading.checks;
    content.cards.reserve(apps.size());
    // Checks are matched to applications by position, so the reading has to hold one for each
    // application in the same order.
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const ShareableApp& app = apps[i];
        AppCard card;
        card.app = app;
        card.isSelected = checks[i].isListed;
        card.visibility = checks[i].visibility;
        // Needs isSelected and visibility, so it comes after both.
        card.isExpanded = expansion.isExpanded(app, query, card.isSelected, card.visibility);
        // Without windows there is no button, even if the card counts as expanded because it is
        // listed; it then has no rows.
        card.hasExpandButton = !app.windows.empty();
        card.isActive = std::any_of(app.windows.begin(), app.windows.end(),
                                    [](const ShareableWindow& window) { return window.isActive; });
        card.subtitle = card.isActive ? "Currently active on screen"
                                      : "Choose the whole app or expand for per-window control";
        card.windowCountText = windowCountText(app.windows.size());
        if (card.isExpanded) {
            card.windows.reserve(app.windows.size());
            for (std::size_t w = 0; w < app.windows.size(); ++w) {
                const ShareableWindow& window = app.windows[w];
                // The index w also fits card.app.windows, since card.app is a copy of app.
                card.windows.push_back(WindowRow{w, window.id, window.displayTitle(),
                                                 isListed(rules, windowIdentity(window)),
                                                 list.visibilityState(window)});
            }
        }
        content.cards.push_back(std::move(card));
    }
    return content;
}

}  // namespace qm
