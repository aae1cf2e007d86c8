#include "Windows/OutputPalette.h"

#include <QPainter>

namespace qm {

QColor OutputPalette::color(Name name, double opacity) {
    QColor c;
    switch (name) {
        case Name::secondary: c = QColor::fromRgbF(1, 1, 1, 0.55f); break;
        case Name::blue: c = QColor(0x0A, 0x84, 0xFF); break;
        case Name::green: c = QColor(0x32, 0xD7, 0x4B); break;
        case Name::red: c = QColor(0xFF, 0x45, 0x3A); break;
        case Name::yellow: c = QColor(0xFF, 0xD6, 0x0A); break;
        case Name::orange: c = QColor(0xFF, 0x9F, 0x0A); break;
        case Name::indigo: c = QColor(0x5E, 0x5C, 0xE6); break;
    }
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

void OutputPalette::paintSymbol(QPainter&, const QRectF&, std::string_view, const QColor&) {}

}  // namespace qm
