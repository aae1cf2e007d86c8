#pragma once

// Glyphs named by system symbol names, drawn in one colour. One table maps each name once: a bundled
// SVG of our own (":/symbols/<name>.svg") first, else the freedesktop symbolic icon of the Adwaita
// theme, rendered at size × device pixel ratio and recoloured. A name the table does not know (a
// preset's symbol comes from the state file) draws nothing.
//
// Use:
//   SymbolIcon::paint(painter, QRectF(x, y, 15, 15), "eye", Theme::color(ThemeColor::blue, this));
//   QPixmap p = SymbolIcon::pixmap("power", 15, color, devicePixelRatioF());   // null when unknown
// Rendered pixmaps are cached by name, size, colour and ratio.

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <string_view>

class QPainter;

namespace qm {

class SymbolIcon {
  public:
    static bool isKnown(std::string_view name);
    // Square, size × ratio device pixels; null for an unknown name or a glyph that cannot be found.
    static QPixmap pixmap(std::string_view name, int size, const QColor& color, qreal devicePixelRatio);
    // Fits the glyph into the square centred in rect.
    static void paint(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color);
};

}  // namespace qm
