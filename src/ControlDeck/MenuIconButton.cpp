/*
 * Draws one symbol centred in a button, with opacity as the only sign of its pressed or disabled
 * state.
 */
#include "ControlDeck/MenuIconButton.h"

#include <QPainter>

#include "ControlDeck/Kit/SymbolIcon.h"
#include "ControlDeck/Kit/Theme.h"

namespace qm {

MenuIconButton::MenuIconButton(std::string symbolName, QWidget* parent)
    : QAbstractButton(parent), symbolName_(std::move(symbolName)) {
    // Reachable with Tab, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MenuIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Disabled is tested first, so it wins over pressed.
    painter.setOpacity(isEnabled() ? (isDown() ? 0.6 : 1.0) : 0.45);
    const QRectF glyph(QPointF((width() - 13) / 2.0, (height() - 13) / 2.0), QSizeF(13, 13));
    SymbolIcon::paint(painter, glyph, symbolName_, Theme::color(ThemeColor::secondary, this));
}

}  // namespace qm
