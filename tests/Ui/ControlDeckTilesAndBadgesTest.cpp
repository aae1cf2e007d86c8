/*
 * Draws single tiles and badges without a deck and checks what they look like and how large they
 * want to be. The tile test grabs each tile as an image and counts pixels near a theme colour
 * inside small rectangles, so it depends on the tile's fixed geometry. The badge test reads
 * colours, texts and size hints instead. Pixel checks use thresholds, because text and symbols
 * have smoothed edges.
 */
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlDeck/CompactTileButton.h"
#include "ControlDeck/MetadataBadgeView.h"
#include "ControlDeck/VisibilityBadgeView.h"
#include "Ui/ControlDeckTestSupport.h"

namespace qm {
namespace {

// QImage::copy() fills whatever lies outside the image with transparent pixels, which
// countPixelsNear() skips, so a rectangle that reaches past the edge adds no false matches.
QImage region(const QImage& image, QRect rect) { return image.copy(rect); }

TEST(ControlDeckTilesAndBadgesTest, TileDrawsItsProminenceAccessoryAndDimmedState) {
    QWidget host;
    // The light palette must match the red looked up below, which is also asked for in its light
    // variant.
    host.setPalette(Theme::palette(false));
    const QColor red = Theme::color(ThemeColor::red, false);
    struct Case {
        const char* name;
        CompactTileProminence prominence;
        std::optional<std::string> accessory;
        bool enabled;
        bool titleInTint;
        bool accessoryDrawn;
    };
    // The title takes the tint only when the tile is both filled and enabled. The last row is
    // filled but disabled, so it expects a title without red.
    const std::vector<Case> cases{
        {"filled", CompactTileProminence::filled, std::nullopt, true, true, false},
        {"subtle", CompactTileProminence::subtle, std::nullopt, true, false, false},
        {"subtle with accessory", CompactTileProminence::subtle, "chevron.down", true, false, true},
        {"disabled", CompactTileProminence::filled, std::nullopt, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int taps = 0;
        auto* tile = new CompactTileButton({"hand.raised.fill", "Panic", "Blank now", ThemeColor::red, c.prominence,
                                            c.enabled, c.accessory},
                                           [&] { ++taps; }, &host);
        tile->setGeometry(0, 0, 96, CompactTileButton::kHeight);
        host.resize(96, CompactTileButton::kHeight);
        host.show();
        const QImage image = test::grabImage(tile);
        // The title line sits below the 15-point symbol and the 5-point gap of the centred stack.
        const QRect titleBand(6, 26, 84, 12);
        const int redInTitle = test::countPixelsNear(region(image, titleBand), red, 60);
        if (c.titleInTint) {
            EXPECT_GT(redInTitle, 5);
        } else {
            EXPECT_EQ(redInTitle, 0);
        }
        // The symbol is in the tint whatever the prominence; a disabled tile shows it faded, not at full.
        const QImage symbol = region(image, QRect(38, 2, 20, 22));
        const int strongRed = test::countPixelsNear(symbol, red, 60);
        // Fading draws the tint closer to the background, so the disabled symbol no longer matches
        // the full red. The gap between red and green still shows it: at an opacity of 0.45 over a
        // neutral background a gap of 200 shrinks to 90, well above 40.
        int reddish = 0;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x) {
                const QColor p = symbol.pixelColor(x, y);
                if (p.red() - p.green() > 40) ++reddish;
            }
        EXPECT_GT(reddish, 5);
        if (c.enabled) {
            EXPECT_GT(strongRed, 5);
        } else {
            EXPECT_EQ(strongRed, 0);
        }
        // The accessory sits 8 from the top and right edges in a square of 9, which is x from 79
        // to 87 in a tile 96 wide.
        const QImage corner = region(image, QRect(96 - 8 - 9, 8, 9, 9));
        // Grey 128 with a tolerance of 50 accepts channels from 78 to 178, which leaves out both a
        // light background and near-black text.
        const int secondaryInCorner = test::countPixelsNear(corner, QColor(128, 128, 128), 50);
        if (c.accessoryDrawn) {
            EXPECT_GT(secondaryInCorner, 3);
        } else {
            EXPECT_EQ(secondaryInCorner, 0);
        }
        EXPECT_DOUBLE_EQ(tile->drawnOpacity(), c.enabled ? 1.0 : 0.45);
        // The events go straight to the tile, so it is the tile's own enabled state that must keep
        // the count at 0.
        test::click(tile);
        EXPECT_EQ(taps, c.enabled ? 1 : 0);
        // The tap callback holds a reference to this pass's counter, so the tile has to go before
        // the counter does. It also clears the host for the next tile.
        delete tile;
    }
}

TEST(ControlDeckTilesAndBadgesTest, BadgesTakeTheirColoursAndGrowWithTheirText) {
    struct MetadataCase {
        MetadataBadgeTone tone;
        ThemeColor colour;
    };
    for (const auto& c : std::vector<MetadataCase>{{MetadataBadgeTone::neutral, ThemeColor::secondary},
                                                   {MetadataBadgeTone::accent, ThemeColor::blue},
                                                   {MetadataBadgeTone::warning, ThemeColor::orange}}) {
        MetadataBadgeView badge("Built-in", c.tone);
        EXPECT_EQ(badge.color(), c.colour);
        EXPECT_EQ(badge.text(), QStringLiteral("Built-in"));
    }
    struct VisibilityCase {
        SourceVisibilityState state;
        const char* text;
        ThemeColor colour;
    };
    for (const auto& c : std::vector<VisibilityCase>{{SourceVisibilityState::shown, "Shown", ThemeColor::green},
                                                     {SourceVisibilityState::hidden, "Hidden", ThemeColor::secondary},
                                                     {SourceVisibilityState::partial, "Partial", ThemeColor::orange}}) {
        VisibilityBadgeView badge(c.state);
        EXPECT_EQ(badge.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(badge.color(), c.colour);
    }

    const std::string longText = "A badge text far longer than any column it sits in";
    MetadataBadgeView shortBadge("3 rules", MetadataBadgeTone::neutral);
    MetadataBadgeView longBadge(longText, MetadataBadgeTone::neutral);
    // The expected sizes are measured with the theme's own fonts and not written as numbers, so
    // they hold whatever font the machine supplies.
    const int advance = QFontMetrics(Theme::font(TextStyle::caption)).horizontalAdvance(QString::fromStdString(longText));
    // The text's advance plus 16 of padding is the whole width. Because the minimum hint is the
    // same, a layout that respects it can't squeeze the badge.
    EXPECT_EQ(longBadge.sizeHint().width(), advance + 16);
    EXPECT_EQ(longBadge.minimumSizeHint().width(), longBadge.sizeHint().width()) << "never compressed";
    EXPECT_GT(longBadge.sizeHint().width(), shortBadge.sizeHint().width());
    VisibilityBadgeView visibility(SourceVisibilityState::partial);
    // The visibility badge is measured with the DemiBold caption font, unlike the metadata badge
    // above, and adds 10 to the line height.
    EXPECT_EQ(visibility.sizeHint().height(),
              QFontMetrics(Theme::font(TextStyle::caption, QFont::DemiBold)).height() + 10);
}

}  // namespace
}  // namespace qm
