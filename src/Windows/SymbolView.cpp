/*
 * Draws one named glyph from a stored name and colour, which setSymbol() replaces, asking for a
 * repaint when either differs.
 */
#include "Windows/SymbolView.h"

#include <QPainter>

#include "Windows/OutputPalette.h"

namespace qm {

SymbolView::SymbolView(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(const std::string& name, const QColor& color) {
    if (name == name_ && color == color_) return;
    name_ = name;
    color_ = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    OutputPalette::paintSymbol(painter, QRectF(rect()), name_, color_);
}

}  // namespace qm
