/*
 * Derives fonts from the application font and colours from one light/dark table. A colour request
 * first settles dark or light from a palette, then picks that half of the pair and scales its
 * alpha. Apart from the constant table nothing is kept, so a changed font or palette shows at the
 * next call.
 */
#include "ControlDeck/Kit/Theme.h"

#include <QApplication>
#include <QWidget>
#include <array>
#include <cmath>

namespace qm {
namespace {

struct ColorPair {
    QColor light;
    QColor dark;
};

// Takes alpha as a fraction: 0.85 × 255 is 216.75, stored as 217.
QColor rgba(int r, int g, int b, double alpha) { return QColor(r, g, b, int(std::lround(alpha * 255))); }

const ColorPair& pair(ThemeColor name) {
    // Rows are found by the enumerator's numeric value, so their order and number must match
    // ThemeColor; a new colour needs a row at the same position and a larger array size. The hex
    // entries are opaque, as QColor ignores the alpha byte of a plain RGB number.
    static const std::array<ColorPair, 18> table{{
        {rgba(0, 0, 0, 0.85), rgba(255, 255, 255, 0.85)},      // primary
        {rgba(0, 0, 0, 0.50), rgba(255, 255, 255, 0.55)},      // secondary
        {QColor(0x007AFF), QColor(0x0A84FF)},                  // accent
        {QColor(0xECECEC), QColor(0x323232)},                  // window background
        {QColor(0xFFFFFF), QColor(0x1E1E1E)},                  // control background
        {rgba(0, 0, 0, 0.10), rgba(255, 255, 255, 0.10)},      // separator
        {QColor(0x007AFF), QColor(0x0A84FF)},                  // blue
        {QColor(0x28CD41), QColor(0x32D74B)},                  // green
        {QColor(0xFF3B30), QColor(0xFF453A)},                  // red
        {QColor(0xFFCC00), QColor(0xFFD60A)},                  // yellow
        {QColor(0xFF9500), QColor(0xFF9F0A)},                  // orange
        {QColor(0x30B0C7), QColor(0x40C8E0)},                  // teal
        {QColor(0xAF52DE), QColor(0xBF5AF2)},                  // purple
        {QColor(0x5856D6), QColor(0x5E5CE6)},                  // indigo
        {QColor(0x00C7BE), QColor(0x63E6E2)},                  // mint
        {QColor(0x8E8E93), QColor(0x98989D)},                  // gray
        {QColor(0xFFFFFF), QColor(0xFFFFFF)},                  // white
        {rgba(0, 0, 0, 0.0), rgba(0, 0, 0, 0.0)},              // clear
    }};
    return table[static_cast<std::size_t>(name)];
}

}  // namespace

int Theme::pixelSize(TextStyle style) {
    switch (style) {
        case TextStyle::body: return 13;
        case TextStyle::subheadline: return 11;
        case TextStyle::caption: return 10;
        case TextStyle::caption2: return 10;
        case TextStyle::title3: return 15;
    }
    // Reached only by a value outside the enumeration; it gets the body size.
    return 13;
}

QFont Theme::font(TextStyle style, QFont::Weight weight) { return systemFont(pixelSize(style), weight); }

QFont Theme::systemFont(int pixelSize, QFont::Weight weight) {
    // Starting from the application font keeps its family and other traits; only size and weight
    // are replaced.
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont Theme::smallControlFont(QFont::Weight weight) { return systemFont(kSmallControlFontPx, weight); }

bool Theme::isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

bool Theme::isDark(const QWidget* widget) {
    // Without a widget the application's palette decides.
    return isDark(widget ? widget->palette() : QApplication::palette());
}

QColor Theme::color(ThemeColor name, bool dark) { return dark ? pair(name).dark : pair(name).light; }

QColor Theme::color(ThemeColor name, const QWidget* widget, double opacity) {
    return withOpacity(color(name, isDark(widget)), opacity);
}

QColor Theme::withOpacity(QColor color, double opacity) {
    // Multiplies instead of replacing, so a translucent colour stays so: secondary in light mode,
    // 0.50, at opacity 0.5 ends near 0.25. The product must stay within 0 to 1.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QPalette Theme::palette(bool dark) {
    QPalette palette;
    const QColor window = color(ThemeColor::windowBackground, dark);
    const QColor base = color(ThemeColor::controlBackground, dark);
    const QColor text = dark ? QColor(0xF2F2F2) : QColor(0x1A1A1A);
    // All three groups get the same colours, so this palette does not dim disabled widgets;
    // controls have to show that state themselves.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Button, base);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, color(ThemeColor::accent, dark));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::PlaceholderText, color(ThemeColor::secondary, dark));
    }
    return palette;
}

}  // namespace qm
