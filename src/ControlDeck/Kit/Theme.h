#pragma once

// The control window's look in one place: text styles in pixels (1 design point = 1 px), the named
// and semantic colours in light and dark, and the small control size.
//
// Use:
//   painter.setFont(Theme::font(TextStyle::caption, QFont::DemiBold));
//   painter.setPen(Theme::color(ThemeColor::secondary, this));        // follows this widget's palette
//   QColor fill = Theme::color(ThemeColor::blue, this, 0.16);          // with an opacity
// A widget is dark when its palette's window colour has a lightness below 128; views re-read colours
// on every paint, so a palette change needs only an update().

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace qm {

enum class TextStyle { body, subheadline, caption, caption2, title3 };

enum class ThemeColor {
    primary,
    secondary,
    accent,
    windowBackground,
    controlBackground,
    separator,
    blue,
    green,
    red,
    yellow,
    orange,
    teal,
    purple,
    indigo,
    mint,
    gray,
    white,
    clear
};

class Theme {
  public:
    static constexpr int kSmallControlHeight = 20;
    static constexpr int kSmallControlFontPx = 11;

    static int pixelSize(TextStyle style);
    static QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
    // "The system font at size N".
    static QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
    static QFont smallControlFont(QFont::Weight weight = QFont::Normal);

    static bool isDark(const QPalette& palette);
    static bool isDark(const QWidget* widget);
    static QColor color(ThemeColor name, bool dark);
    static QColor color(ThemeColor name, const QWidget* widget, double opacity = 1.0);
    // The colour with its alpha multiplied by opacity.
    static QColor withOpacity(QColor color, double opacity);

    // A palette whose window, base, text and button roles follow the table, for tests and for the
    // control window's root.
    static QPalette palette(bool dark);
};

}  // namespace qm
