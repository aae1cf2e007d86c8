/*
 * Turns stream status, permission, visibility rules and view model values into the finished
 * strings, colours, notices and tile states that the deck displays. The functions are static and
 * keep nothing between calls, so the same inputs give the same result and a caller simply asks
 * again after a change. tiles() gathers the live values and passes several of them through the
 * smaller subtitle and symbol helpers, while the status and notice functions work from arguments
 * alone. compactTileText() is the shared shortening step for display and canvas subtitles.
 */
#include "ControlDeck/ControlDeckPresenter.h"

#include <QString>
#include <QTextBoundaryFinder>

#include "Model/Text.h"
#include "Services/WindowRegistry.h"
#include "ViewModels/MainViewModel.h"

namespace qm {

// A blank stream is described by its reason, so the user reads what to do next and not just that
// the output is empty.
std::string ControlDeckPresenter::statusTitle(const StreamStatus& status) {
    switch (status.kind()) {
        case StreamStatus::Case::idle: return "Idle";
        case StreamStatus::Case::starting: return "Starting";
        case StreamStatus::Case::running: return "Stream Running";
        case StreamStatus::Case::failed: return "Stream Error";
        case StreamStatus::Case::blank:
            // The dereference relies on a blank status carrying a reason. With no default label,
            // compilers that check enum switches can point out a newly added reason that has no
            // text.
            switch (*status.blankReason()) {
                case OutputBlankReason::permissionMissing: return "Screen Recording Permission Required";
                case OutputBlankReason::noDisplaySelected: return "Choose a Display";
                case OutputBlankReason::nothingSelected: return "Nothing Is Currently Selected to Share";
                case OutputBlankReason::panicHidden: return "Quillomere Output Is Blank";
                case OutputBlankReason::contentUnavailable: return "Selected Sources Are Unavailable";
            }
    }
    // Reached only by a value that matches no case above; it then reads as idle, and statusColor()
    // falls back to the matching secondary colour.
    return "Idle";
}

// Keep the cases in step with statusTitle(), since the two describe the same status. A panic blank
// shares red with a failure, missing permission is yellow, and the remaining blank reasons are
// orange.
ThemeColor ControlDeckPresenter::statusColor(const StreamStatus& status) {
    switch (status.kind()) {
        case StreamStatus::Case::idle: return ThemeColor::secondary;
        case StreamStatus::Case::starting: return ThemeColor::blue;
        case StreamStatus::Case::running: return ThemeColor::green;
        case StreamStatus::Case::failed: return ThemeColor::red;
        case StreamStatus::Case::blank:
            switch (*status.blankReason()) {
                case OutputBlankReason::permissionMissing: return ThemeColor::yellow;
                case OutputBlankReason::panicHidden: return ThemeColor::red;
                case OutputBlankReason::noDisplaySelected:
                case OutputBlankReason::nothingSelected:
                case OutputBlankReason::contentUnavailable: return ThemeColor::orange;
            }
    }
    return ThemeColor::secondary;
}

// Missing permission replaces the source summary altogether; any other permission state passes the
// summary through unchanged.
std::string ControlDeckPresenter::statusSubtitle(ScreenRecordingPermissionState permission,
                                                 const std::string& sourceSummary) {
    if (permission == ScreenRecordingPermissionState::missing) return "Grant Screen Recording access to use Quillomere.";
    return sourceSummary;
}

// At most one notice is returned, and the order of the checks is the priority: permission first,
// then discovery, then the stream. With permission missing and a failed stream, for example, the
// user sees the permission notice.
std::optional<SimpleNotice> ControlDeckPresenter::currentNotice(
    ScreenRecordingPermissionState permission, const std::optional<std::string>& discoveryErrorMessage,
    const StreamStatus& status) {
    if (permission == ScreenRecordingPermissionState::missing) {
        return SimpleNotice{"Permission required", "Grant Screen Recording access before picking sources.",
                            SimpleNoticeTone::warning};
    }
    // An empty message counts as no error, so it neither shows a blank notice nor hides a stream
    // failure below.
    if (discoveryErrorMessage && !discoveryErrorMessage->empty()) {
        return SimpleNotice{"Discovery issue", *discoveryErrorMessage, SimpleNoticeTone::neutral};
    }
    if (status.is(StreamStatus::Case::failed)) {
        // A failure without a message still produces the notice, with an empty body.
        return SimpleNotice{"Stream error", status.failureMessage().value_or(""), SimpleNoticeTone::danger};
    }
    return std::nullopt;
}

// A shortened text ends up 12 characters long including the ellipsis, so a text of exactly 12 is
// kept whole. "Built-in Retina Display" has 23 characters and becomes "Built-in Re…".
std::string ControlDeckPresenter::compactTileText(const std::string& text) {
    const std::string trimmed = text::trimmed(text);
    if (text::graphemeCount(trimmed) < 13) return trimmed;
    const QString source = QString::fromStdString(trimmed);
    // Stepping by grapheme keeps an emoji sequence or a letter with combining marks in one piece.
    // The finder reports positions in UTF-16 units, which is the unit left() expects, so end may
    // be larger than 11.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, source);
    int end = 0;
    for (int i = 0; i < 11; ++i) end = int(finder.toNextBoundary());
    return source.left(end).toStdString() + "\u2026";
}

// Counts application and window rules of the active rule set together: two applications and one
// window give "3 rules". Zero and one have their own wording.
std::string ControlDeckPresenter::sourcesSubtitle(const VisibilityPolicy& policy) {
    const RuleSet& rules = policy.activeRules();
    const std::size_t n = rules.applications.size() + rules.windows.size();
    if (n == 0) return "Choose";
    if (n == 1) return "1 rule";
    return std::to_string(n) + " rules";
}

// The name is ignored when no display is selected, so a leftover name cannot appear on the tile.
std::string ControlDeckPresenter::displaySubtitle(bool hasSelectedDisplay, const std::string& selectedDisplayName) {
    return hasSelectedDisplay ? compactTileText(selectedDisplayName) : "Select";
}

// Full desktop wins over the background choice, in the same order as canvasSubtitle(), so symbol
// and subtitle agree.
std::string ControlDeckPresenter::canvasSymbolName(OutputContentMode content,
                                                   const CanvasBackgroundSelection& background) {
    if (content == OutputContentMode::fullDesktop) return "display";
    return background.mode == CanvasBackgroundMode::customImage ? "photo" : "photo.on.rectangle.angled";
}

std::string ControlDeckPresenter::canvasSubtitle(OutputContentMode content, const CanvasBackgroundSelection& background) {
    if (content == OutputContentMode::fullDesktop) return "Full Desktop";
    switch (background.mode) {
        case CanvasBackgroundMode::black: return compactTileText("Black");
        case CanvasBackgroundMode::white: return compactTileText("White");
        case CanvasBackgroundMode::gray: return compactTileText("Gray");
        case CanvasBackgroundMode::customImage: return compactTileText("Image");
    }
    // Satisfies the compiler for a mode outside the listed cases; the four listed modes have
    // returned already.
    return "";
}

// The height grows with the number of presets and is held between 318 and 560. One built-in preset
// gives 138 + 26 + 94 = 258, raised to 318; two give 396, used as it is; three built-in and one
// custom give 698, cut to 560.
double ControlDeckPresenter::presetsPopoverHeight(std::size_t builtInCount, std::size_t customCount) {
    double h = 138.0 * double(builtInCount) + 26.0 + 94.0;
    // The extra 26 is added once, and just when custom presets exist, so an empty custom group
    // takes no height.
    if (customCount > 0) h += 138.0 * double(customCount) + 26.0;
    if (h <= 318.0) return 318.0;
    if (h > 560.0) return 560.0;
    return h;
}

// Reads the current values once and returns a snapshot; later changes need another call.
std::array<CompactTileState, kDeckTileCount> ControlDeckPresenter::tiles(const MainViewModel& vm,
                                                                          const WindowRegistry& registry) {
    // Full desktop disables the Sources, Frame and Mode tiles, while the others stay enabled.
    const bool fullDesktop = vm.outputContentMode().get() == OutputContentMode::fullDesktop;
    const bool previewVisible = registry.isPreviewVisible().get();
    const bool panic = vm.isPanicHidden().get();
    const bool cameraOn = vm.cameraOverlay()->isEnabled;
    const std::string chevron = "chevron.down";
    using P = CompactTileProminence;
    // The entries must follow the order of DeckTile, because position is the sole link between an
    // entry and its tile. Each entry is filled by position too, in the field order of
    // CompactTileState, so reordering that struct means editing all the entries. Leaving one out
    // would still compile and yield a blank tile at the end.
    return {{
        {"eye", "Preview", previewVisible ? "Visible" : "Hidden", ThemeColor::blue,
         previewVisible ? P::filled : P::subtle, true, std::nullopt},
        {"rectangle.stack", "Sources", sourcesSubtitle(vm.policy().get()), ThemeColor::teal, P::subtle, !fullDesktop,
         std::nullopt},
        {"display.2", "Display", displaySubtitle(vm.selectedDisplayID()->has_value(), vm.selectedDisplayName()),
         ThemeColor::blue, P::subtle, true, chevron},
        {"aspectratio", "Frame", vm.outputFrameMode().get() == OutputFrameMode::screen ? "Screen" : "Dynamic",
         ThemeColor::secondary, P::subtle, !fullDesktop, chevron},
        {panic ? "play.fill" : "hand.raised.fill", panic ? "Resume" : "Panic", panic ? "Output off" : "Blank now",
         panic ? ThemeColor::green : ThemeColor::red, P::filled, true, std::nullopt},
        {"line.3.horizontal.decrease.circle", "Mode",
         vm.policy()->mode == VisibilityMode::allowList ? "Allow List" : "Block List", ThemeColor::orange, P::subtle,
         !fullDesktop, chevron},
        {canvasSymbolName(vm.outputContentMode().get(), vm.canvasBackground().get()), "Canvas",
         canvasSubtitle(vm.outputContentMode().get(), vm.canvasBackground().get()), ThemeColor::purple, P::subtle, true,
         std::nullopt},
        {"square.stack.3d.up.fill", "Presets", vm.activePresetTitle().value_or("Custom"), ThemeColor::indigo, P::subtle,
         true, std::nullopt},
        {"camera.fill", "Camera", vm.cameraOverlay()->summaryText(), ThemeColor::mint, cameraOn ? P::filled : P::subtle,
         true, std::nullopt},
        {"power", "Quit", "Exit app", ThemeColor::red, P::subtle, true, std::nullopt},
    }};
}

}  // namespace qm
