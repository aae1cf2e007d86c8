/*
 * Checks which symbol and tint stand for a stream status, with one table run through both lookup
 * functions. The symbol depends on the status alone; the tint also takes the canvas colour, which
 * matters only for the panic-hidden reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Windows/OutputPalette.h"
#include "Windows/OutputStatusStyle.h"

namespace qm {
namespace {

TEST(OutputStatusStyleTest, SymbolAndTintForEveryStatus) {
    using P = OutputPalette;
    struct Case {
        StreamStatus status;
        bool canvasIsWhite;
        std::string symbol;
        QColor tint;
    };
    // For panicHidden the tint is white on a dark canvas and black on a white one, both at alpha
    // 179 of 255, about 0.7.
    const std::vector<Case> cases{
        {StreamStatus::idle(), false, "eye.slash", P::color(P::Name::secondary)},
        {StreamStatus::starting(), false, "hourglass", P::color(P::Name::blue)},
        {StreamStatus::running(), false, "display", P::color(P::Name::green)},
        {StreamStatus::failed("boom"), false, "exclamationmark.triangle.fill", P::color(P::Name::red)},
        {StreamStatus::blank(OutputBlankReason::permissionMissing), false, "lock.shield.fill",
         P::color(P::Name::yellow)},
        {StreamStatus::blank(OutputBlankReason::noDisplaySelected), false, "display.slash",
         P::color(P::Name::orange)},
        {StreamStatus::blank(OutputBlankReason::nothingSelected), false, "eye.slash", P::color(P::Name::orange)},
        {StreamStatus::blank(OutputBlankReason::panicHidden), false, "eye.slash", QColor(255, 255, 255, 179)},
        {StreamStatus::blank(OutputBlankReason::panicHidden), true, "eye.slash", QColor(0, 0, 0, 179)},
        {StreamStatus::blank(OutputBlankReason::contentUnavailable), false, "rectangle.badge.exclamationmark",
         P::color(P::Name::orange)},
        // Only Panic Hide follows the canvas.
        {StreamStatus::blank(OutputBlankReason::nothingSelected), true, "eye.slash", P::color(P::Name::orange)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol + (c.canvasIsWhite ? " on white" : ""));
        EXPECT_EQ(statusSymbolName(c.status), c.symbol);
        const QColor tint = statusTint(c.status, c.canvasIsWhite);
        // rgb() leaves the alpha out, so it is compared on its own below, with a tolerance that
        // lets 0.7 and 179 / 255 = 0.702 count as equal.
        EXPECT_EQ(tint.rgb(), c.tint.rgb());
        EXPECT_NEAR(tint.alphaF(), c.tint.alphaF(), 0.01);
    }
    // The named colours are told apart.
    EXPECT_NE(P::color(P::Name::orange).rgb(), P::color(P::Name::yellow).rgb());
    // The table takes its expected colours from the palette itself, so two names sharing one
    // colour would hide a mix-up there.
    EXPECT_NE(P::color(P::Name::red).rgb(), P::color(P::Name::orange).rgb());
}

}  // namespace
}  // namespace qm
