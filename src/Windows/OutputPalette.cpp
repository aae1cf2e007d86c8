/*
 * Looks up a named colour in the shared theme and applies the requested opacity to it. The dark
 * flag is fixed to true, so callers get the dark variant whatever appearance the rest of the
 * program uses. Glyph painting is handed on to SymbolIcon, and no state is kept between calls.
 */
#include "Windows/OutputPalette.h"

#include <QPainter>

#include "ControlDeck/Kit/SymbolIcon.h"
#include "ControlDeck/Kit/Theme.h"

namespace qm {

QColor OutputPalette::color(Name name, double opacity) {
    constexpr bool dark = true;
    switch (name) {
        case Name::secondary: return Theme::withOpacity(Theme::color(ThemeColor::secondary, dark), opacity);
        case Name::blue: return Theme::withOpacity(Theme::color(ThemeColor::blue, dark), opacity);
        case Name::green: return Theme::withOpacity(Theme::color(ThemeColor::green, dark), opacity);
        case Name::red: return Theme::withOpacity(Theme::color(ThemeColor::red, dark), opacity);
        case Name::yellow: return Theme::withOpacity(Theme::color(ThemeColor::yellow, dark), opacity);
        case Name::orange: return Theme::withOpacity(Theme::color(ThemeColor::orange, dark), opacity);
        case Name::indigo: return Theme::withOpacity(Theme::color(ThemeColor::indigo, dark), opacity);
    }
    // Reached by a value outside the enumerators; opacity is not applied here.
    return Theme::color(ThemeColor::secondary, dark);
}

void OutputPalette::paintSymbol(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color) {
    SymbolIcon::paint(painter, rect, name, color);
}

}  // namespace qm
