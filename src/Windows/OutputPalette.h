#pragma once

// The few named colours and glyphs the Output window and the preview draw, in the dark appearance
// that their black window has.

#include <QColor>
#include <QRectF>
#include <string_view>

class QPainter;

namespace qm {

class OutputPalette {
  public:
    enum class Name { secondary, blue, green, red, yellow, orange, indigo };
    static QColor color(Name name, double opacity = 1.0);
    static QColor white(double opacity = 1.0) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }
    static QColor black(double opacity = 1.0) { return QColor::fromRgbF(0, 0, 0, float(opacity)); }
    // The glyph of that system symbol name fitted into rect; an unknown name draws nothing.
    static void paintSymbol(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color);
};

}  // namespace qm
