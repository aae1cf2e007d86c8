/*
 * Paints a named symbol in a fixed square, looking its colour up in the theme at each paint
 * instead of keeping the result.
 */
#include "ControlDeck/SourceListGlyph.h"

#include <QPainter>

#include "ControlDeck/Kit/SymbolIcon.h"

namespace qm {

SourceListGlyph::SourceListGlyph(std::string symbolName, int size, ThemeColor color, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbolName)), color_(color) {
    setFixedSize(size, size);
}

void SourceListGlyph::setSymbol(std::string symbolName) {
    // The same name again costs no repaint.
    if (symbolName == symbol_) return;
    symbol_ = std::move(symbolName);
    update();
}

void SourceListGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SymbolIcon::paint(painter, QRectF(rect()), symbol_, Theme::color(color_, this));
}

}  // namespace qm
