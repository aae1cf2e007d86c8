#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "ControlDeck/CompactTileButton.h"
#include "ControlDeck/SimpleNotice.h"
#include "ControlDeck/Kit/Theme.h"
#include "Model/CanvasBackgroundSelection.h"
#include "Model/OutputContentMode.h"
#include "Model/StreamStatus.h"
#include "Model/VisibilityPolicy.h"
#include "Services/ScreenRecordingPermissionState.h"

namespace qm {

class MainViewModel;
class WindowRegistry;

// The deck's tiles, left to right, top row first.
enum class DeckTile { preview, sources, display, frame, panic, mode, canvas, presets, camera, quit };
inline constexpr std::size_t kDeckTileCount = 10;

// Everything the deck shows, worked out from the view model and the registry; the deck only writes it
// into its widgets.
class ControlDeckPresenter {
  public:
    static std::string statusTitle(const StreamStatus& status);
    static ThemeColor statusColor(const StreamStatus& status);
    static std::string statusSubtitle(ScreenRecordingPermissionState permission, const std::string& sourceSummary);
    static std::optional<SimpleNotice> currentNotice(ScreenRecordingPermissionState permission,
                                                     const std::optional<std::string>& discoveryErrorMessage,
                                                     const StreamStatus& status);

    // Trimmed; 13 or more user-perceived characters become the first 11 followed by "…".
    static std::string compactTileText(const std::string& text);
    static std::string sourcesSubtitle(const VisibilityPolicy& policy);
    static std::string displaySubtitle(bool hasSelectedDisplay, const std::string& selectedDisplayName);
    static std::string canvasSymbolName(OutputContentMode content, const CanvasBackgroundSelection& background);
    static std::string canvasSubtitle(OutputContentMode content, const CanvasBackgroundSelection& background);
    static double presetsPopoverHeight(std::size_t builtInCount, std::size_t customCount);

    static std::array<CompactTileState, kDeckTileCount> tiles(const MainViewModel& viewModel,
                                                               const WindowRegistry& registry);
};

}  // namespace qm
