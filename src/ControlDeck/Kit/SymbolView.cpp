/*
 * Holds a symbol name and a colour and hands both to SymbolIcon on each paint. An explicit colour
 * from setColor wins over the theme colour until setSymbol clears it.
 */
#include "ControlDeck/Kit/SymbolView.h"

#include <QPainter>

#include "ControlDeck/Kit/SymbolIcon.h"

namespace qm {

SymbolView::SymbolView(std::string symbolName, int size, ThemeColor color, QWidget* parent)
    : QWidget(parent), symbolName_(std::move(symbolName)), size_(size), themeColor_(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(std::string symbolName, ThemeColor color) {
    // An explicit colour rules out the shortcut; otherwise going back to the same theme colour
    // would be ignored.
    if (symbolName == symbolName_ && color == themeColor_ && !color_) return;
    symbolName_ = std::move(symbolName);
    themeColor_ = color;
    color_.reset();
    update();
}

void SymbolView::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SymbolIcon::paint(painter, QRectF(rect()), symbolName_, color_ ? *color_ : Theme::color(themeColor_, this));
}

}  // namespace qm
