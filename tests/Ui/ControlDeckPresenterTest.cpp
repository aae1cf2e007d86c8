/*
 * Checks the texts, colours, symbols and heights that the control deck's presenter derives from
 * session state. The functions are called without a presenter object and get their inputs as
 * arguments, so no widget, event loop or fixture is needed and the tests don't depend on each
 * other. Each test walks a table of cases, and SCOPED_TRACE names the row that failed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ControlDeck/ControlDeckPresenter.h"
#include "Model/Text.h"
#include "Support/StatusText.h"

namespace qm {
namespace {

using P = ControlDeckPresenter;
using Permission = ScreenRecordingPermissionState;

TEST(ControlDeckPresenterTest, StatusTitlesAndDotsForEveryStatus) {
    struct Case {
        StreamStatus status;
        std::string title;
        ThemeColor dot;
    };
    // A failed stream shows a fixed title, and its own message is left to the notice. A blank
    // stream is titled and coloured by its reason, so a new OutputBlankReason needs a row here.
    const std::vector<Case> cases{
        {StreamStatus::idle(), "Idle", ThemeColor::secondary},
        {StreamStatus::starting(), "Starting", ThemeColor::blue},
        {StreamStatus::running(), "Stream Running", ThemeColor::green},
        {StreamStatus::failed("The stream stopped."), "Stream Error", ThemeColor::red},
        {StreamStatus::blank(OutputBlankReason::permissionMissing), "Screen Recording Permission Required",
         ThemeColor::yellow},
        {StreamStatus::blank(OutputBlankReason::noDisplaySelected), "Choose a Display", ThemeColor::orange},
        {StreamStatus::blank(OutputBlankReason::nothingSelected), "Nothing Is Currently Selected to Share",
         ThemeColor::orange},
        {StreamStatus::blank(OutputBlankReason::panicHidden), "Quillomere Output Is Blank", ThemeColor::red},
        {StreamStatus::blank(OutputBlankReason::contentUnavailable), "Selected Sources Are Unavailable",
         ThemeColor::orange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::statusText(c.status));
        EXPECT_EQ(P::statusTitle(c.status), c.title);
        EXPECT_EQ(P::statusColor(c.status), c.dot);
    }
    // Only a missing permission replaces the given subtitle. While the permission is still being
    // checked the text passes through just as when it is granted.
    EXPECT_EQ(P::statusSubtitle(Permission::missing, "3 apps"), "Grant Screen Recording access to use Quillomere.");
    EXPECT_EQ(P::statusSubtitle(Permission::granted, "3 apps"), "3 apps");
    EXPECT_EQ(P::statusSubtitle(Permission::checking, "3 apps"), "3 apps");
}

TEST(ControlDeckPresenterTest, NoticeIsTheFirstRuleThatHolds) {
    // The failed status is reused in rows where an earlier rule should win, which shows that the
    // order of the rules decides and not merely which of them holds.
    const auto failed = StreamStatus::failed("Capture failed.");
    const auto running = StreamStatus::running();
    const SimpleNotice permission{"Permission required", "Grant Screen Recording access before picking sources.",
                                  SimpleNoticeTone::warning};
    struct Case {
        const char* name;
        Permission permission;
        std::optional<std::string> discovery;
        StreamStatus status;
        std::optional<SimpleNotice> notice;
    };
    // The order is missing permission, then discovery text, then a failed stream. Discovery counts
    // when it is present and not empty, without trimming: " " yields a notice, while "" and an
    // absent value both fall through to the stream.
    const std::vector<Case> cases{
        {"permission beats everything", Permission::missing, "No content", failed, permission},
        {"discovery next", Permission::granted, "No content", failed,
         SimpleNotice{"Discovery issue", "No content", SimpleNoticeTone::neutral}},
        {"untrimmed white space counts", Permission::granted, " ", running,
         SimpleNotice{"Discovery issue", " ", SimpleNoticeTone::neutral}},
        {"empty discovery falls through", Permission::granted, "", failed,
         SimpleNotice{"Stream error", "Capture failed.", SimpleNoticeTone::danger}},
        {"absent discovery falls through", Permission::checking, std::nullopt, failed,
         SimpleNotice{"Stream error", "Capture failed.", SimpleNoticeTone::danger}},
        {"nothing to say", Permission::granted, "", running, std::nullopt},
        {"a blank stream is no notice", Permission::granted, std::nullopt,
         StreamStatus::blank(OutputBlankReason::panicHidden), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::currentNotice(c.permission, c.discovery, c.status), c.notice);
    }
}

TEST(ControlDeckPresenterTest, CompactCutKeepsTwelveAndCutsThirteenOrMoreToElevenAndAnEllipsis) {
    // Lengths are counted in graphemes, not in bytes or code points. This one is two code points
    // and three bytes, so twelve of them take 36 bytes and must still be kept whole.
    const std::string e = "e\u0301";                                             // e + combining acute
    // Three emoji joined by two zero-width joiners make five code points. A cut by code point
    // could leave a dangling joiner or a part of the family.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";     // one grapheme
    const std::string flag = "\U0001F1EB\U0001F1F7";                             // one grapheme
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        std::string text;
        std::string shown;
    };
    // White space at the ends is trimmed before the count. "Studio " is 7 graphemes and twelve
    // flags make 19, so the cut keeps 11, which is "Studio " and 4 flags. "Built-in Retina
    // Display" has "Built-in Re" as its first 11.
    const std::vector<Case> cases{
        {repeat("a", 11), repeat("a", 11)},
        {repeat("a", 12), repeat("a", 12)},
        {repeat("a", 13), repeat("a", 11) + "\u2026"},
        {repeat("a", 19), repeat("a", 11) + "\u2026"},
        {repeat(e, 12), repeat(e, 12)},
        {repeat(e, 13), repeat(e, 11) + "\u2026"},
        {repeat(family, 12), repeat(family, 12)},
        {repeat(family, 13), repeat(family, 11) + "\u2026"},
        {"Studio " + repeat(flag, 12), "Studio " + repeat(flag, 4) + "\u2026"},
        {"  \n Built-in Retina Display \t", "Built-in Re\u2026"},
        {" \t Studio Display \n", "Studio Disp\u2026"},
        {"  Side  ", "Side"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string shown = P::compactTileText(c.text);
        EXPECT_EQ(shown, c.shown);
        // Eleven kept graphemes and the ellipsis make twelve, so a cut text is never longer than
        // the longest uncut one.
        EXPECT_LE(text::graphemeCount(shown), 12u);
    }
    // Without a selected display the name is ignored. With one, the name goes through the same
    // cut: "Not Selected" is exactly twelve graphemes and stays, while "A Display Of Nineteen"
    // keeps "A Display O".
    EXPECT_EQ(P::displaySubtitle(false, "Studio"), "Select");
    EXPECT_EQ(P::displaySubtitle(true, "Not Selected"), "Not Selected");
    EXPECT_EQ(P::displaySubtitle(true, "  A Display Of Nineteen  "), "A Display O\u2026");
}

TEST(ControlDeckPresenterTest, SourcesSubtitleCountsOnlyTheActiveRules) {
    const AppIdentity editor{"org.example.Editor", "Editor"};
    // This application has no value in its first field, only a name, and must still count as a
    // rule.
    const AppIdentity mail{std::nullopt, "Mail"};
    const WindowIdentity inbox{mail, "Inbox", 21};
    struct Case {
        const char* name;
        VisibilityPolicy policy;
        std::string subtitle;
    };
    VisibilityPolicy none;
    VisibilityPolicy oneApp;
    oneApp.allowList.applications = {editor};
    VisibilityPolicy oneWindow;
    oneWindow.allowList.windows = {inbox};
    VisibilityPolicy three;
    three.allowList.applications = {editor, mail};
    three.allowList.windows = {inbox};
    // The copy keeps the three allow rules and changes only the mode. They must then count for
    // nothing, as only the list that belongs to the current mode is looked at.
    VisibilityPolicy blockModeOtherRules = three;
    blockModeOtherRules.mode = VisibilityMode::blockList;
    VisibilityPolicy blockModeOwnRule = blockModeOtherRules;
    blockModeOwnRule.blockList.applications = {mail};
    // Applications and windows are added up, so two and one give "3 rules". A count of zero
    // becomes "Choose", and one takes the singular.
    const std::vector<Case> cases{
        {"empty", none, "Choose"},
        {"one application", oneApp, "1 rule"},
        {"one window", oneWindow, "1 rule"},
        {"two applications and a window", three, "3 rules"},
        {"rules of the other mode", blockModeOtherRules, "Choose"},
        {"the block list's own", blockModeOwnRule, "1 rule"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::sourcesSubtitle(c.policy), c.subtitle);
    }
}

TEST(ControlDeckPresenterTest, CanvasTileFollowsContentModeAndBackground) {
    struct Case {
        OutputContentMode content;
        CanvasBackgroundMode background;
        std::string symbol;
        std::string subtitle;
    };
    // Full desktop wins over any background, so its two rows differ only in the background and
    // expect the same result. With sanitized content a custom image has its own symbol, while the
    // plain colours share one.
    const std::vector<Case> cases{
        {OutputContentMode::fullDesktop, CanvasBackgroundMode::white, "display", "Full Desktop"},
        {OutputContentMode::fullDesktop, CanvasBackgroundMode::customImage, "display", "Full Desktop"},
        {OutputContentMode::sanitized, CanvasBackgroundMode::black, "photo.on.rectangle.angled", "Black"},
        {OutputContentMode::sanitized, CanvasBackgroundMode::white, "photo.on.rectangle.angled", "White"},
        {OutputContentMode::sanitized, CanvasBackgroundMode::gray, "photo.on.rectangle.angled", "Gray"},
        {OutputContentMode::sanitized, CanvasBackgroundMode::customImage, "photo", "Image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtitle + "/" + c.symbol);
        // Only the mode is set. The tile says "Image" from the mode alone, whatever else the
        // selection holds.
        CanvasBackgroundSelection background;
        background.mode = c.background;
        EXPECT_EQ(P::canvasSymbolName(c.content, background), c.symbol);
        EXPECT_EQ(P::canvasSubtitle(c.content, background), c.subtitle);
    }
}

TEST(ControlDeckPresenterTest, PresetsPopoverHeightIsClampedBetween318And560) {
    struct Case {
        std::size_t builtIn;
        std::size_t custom;
        double height;
    };
    // The split between built-in and custom matters, not just the sum: two built-in presets give
    // 396, but one of each gives 422. {0, 0}, {1, 0} and {0, 1} rest on the lower limit of 318,
    // and {2, 1} and {2, 2} both stop at 560.
    const std::vector<Case> cases{
        {0, 0, 318}, {1, 0, 318}, {2, 0, 396}, {2, 1, 560}, {2, 2, 560}, {0, 1, 318}, {1, 1, 422}, {0, 2, 422},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.builtIn) + "+" + std::to_string(c.custom));
        EXPECT_DOUBLE_EQ(P::presetsPopoverHeight(c.builtIn, c.custom), c.height);
    }
}

}  // namespace
}  // namespace qm
