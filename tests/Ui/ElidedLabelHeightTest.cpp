/*
 * Runs one label through a chain of text, line limit and font changes at a fixed width of 120, and
 * checks after each that heightForWidth() equals the number of lines from displayedLines() times
 * the font's line height.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <cmath>

#include "ControlDeck/Kit/ElidedLabel.h"

namespace qm {
namespace {

// Heights are remembered per width; every change of what is drawn must forget them.
TEST(ElidedLabelHeightTest, HeightsFollowTextFontAndLineLimitAtTheSameWidth) {
    ElidedLabel label(3);
    label.setTextStyle(Theme::font(TextStyle::body), ThemeColor::primary);
    // Measured afresh on each call, since the font step changes label.font(). A fractional height
    // is rounded up.
    const auto line = [&] { return int(std::ceil(QFontMetricsF(label.font()).height())); };
    const QString longText = QStringLiteral("words that wrap over several lines at this narrow width of the label");
    const int width = 120;
    struct Step {
        const char* label;
        std::function<void()> change;
        int lines;  // 0: more than the earlier limit, as laid out
    };
    // The steps build on one another, so their order matters: the larger font is still under the
    // limit of 2 set just before it.
    const std::vector<Step> steps{
        {"long text wraps to the limit", [&] { label.setText(longText); }, 3},
        {"short text takes one line", [&] { label.setText(QStringLiteral("Short")); }, 1},
        {"long again", [&] { label.setText(longText); }, 3},
        {"a lower limit", [&] { label.setMaxLines(2); }, 2},
        {"a larger font keeps the limit", [&] { label.setFont(Theme::systemFont(20)); }, 2},
        {"one line", [&] { label.setMaxLines(1); }, 1},
        {"no limit: as many as it takes", [&] { label.setMaxLines(0); }, 0},
    };
    for (const auto& step : steps) {
        step.change();
        const int asked = label.heightForWidth(width);
        const int laidOut = static_cast<int>(label.displayedLines(width).size());
        EXPECT_EQ(asked, laidOut * line()) << step.label;
        if (step.lines > 0) {
            EXPECT_EQ(laidOut, step.lines) << step.label;
        } else {
            EXPECT_GT(laidOut, 3) << step.label;
        }
        // Asked again at the same width, after displayedLines() has run, the height must not
        // change.
        EXPECT_EQ(label.heightForWidth(width), asked) << step.label;
    }
}

}  // namespace
}  // namespace qm
