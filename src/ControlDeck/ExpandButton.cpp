/*
 * Draws a round chevron button that can turn into an invisible placeholder; setState() drives both
 * the look and whether it reacts.
 */
#include "ControlDeck/ExpandButton.h"

#include <QPainter>

#include "ControlDeck/Kit/SymbolIcon.h"
#include "ControlDeck/Kit/Theme.h"

namespace qm {

ExpandButton::ExpandButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ExpandButton::setState(bool isExpanded, bool isVisible) {
    if (isExpanded == isExpanded_ && isVisible == isShown_) return;
    isExpanded_ = isExpanded;
    isShown_ = isVisible;
    // The placeholder keeps its place but takes no clicks and no focus.
    setEnabled(isVisible);
    // The hand cursor would otherwise suggest a click where nothing is drawn.
    setCursor(isVisible ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// Tests the whole square, so the corners outside the painted circle also accept clicks.
bool ExpandButton::hitButton(const QPoint& pos) const { return isShown_ && rect().contains(pos); }

void ExpandButton::paintEvent(QPaintEvent*) {
    if (!isShown_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(ThemeColor::primary, this, isDown() ? 0.14 : 0.08));
    painter.drawEllipse(QRectF(rect()));
    // Centres the 12 × 12 glyph: 28 / 2 - 6 = 8, leaving 8 on each side.
    const QRectF glyph(QPointF(width() / 2.0 - 6, height() / 2.0 - 6), QSizeF(12, 12));
    SymbolIcon::paint(painter, glyph, isExpanded_ ? "chevron.down" : "chevron.right",
                      Theme::color(ThemeColor::primary, this));
}

}  // namespace qm
