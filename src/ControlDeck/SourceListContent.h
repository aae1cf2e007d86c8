#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ControlDeck/SourceListExpansion.h"
#include "Model/ShareableApp.h"
#include "Model/ShareableWindow.h"
#include "ViewModels/SourceVisibilityState.h"

namespace qm {

class MainViewModel;

// What the source list shows, worked out from the session in one pass so that the widgets only copy
// values. Cards are keyed by the application's whole identity (two applications may share an
// identifier), window rows by window number.
struct SourceListContent {
    enum class Body { permissionPrompt, empty, list };

    struct WindowRow {
        std::size_t windowIndex = 0;  // into the card's app.windows
        std::uint32_t windowNumber = 0;
        std::string title;
        bool isSelected = false;
        SourceVisibilityState visibility = SourceVisibilityState::hidden;
    };

    struct AppCard {
        ShareableApp app;  // as listed, with only the windows the search left
        bool isSelected = false;
        SourceVisibilityState visibility = SourceVisibilityState::hidden;
        bool isExpanded = false;
        bool hasExpandButton = false;
        bool isActive = false;
        std::string subtitle;
        std::string windowCountText;
        std::vector<WindowRow> windows;  // only while expanded
    };

    std::string caption;
    bool canReset = false;
    std::string checkLabel;  // the checkboxes' hidden label
    Body body = Body::empty;
    std::string emptyTitle;
    std::string emptySymbol;
    std::string emptyDescription;
    std::vector<AppCard> cards;

    // An application card's key: its whole identity (two applications may share an identifier), in
    // canonical form so that it agrees with identity equality.
    using CardKey = std::pair<std::optional<std::string>, std::string>;
    static CardKey cardKey(const AppIdentity& identity);

    static SourceListContent make(MainViewModel& model, const SourceListExpansion& expansion);
    static std::string windowCountText(std::size_t count);
};

}  // namespace qm
