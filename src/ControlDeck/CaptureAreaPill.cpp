/*
 * Draws a small pill whose text, symbol and colours all follow one presentation value.
 * setPresentation stores that value and puts the matching label into the button's own text, from
 * which sizeHint and paintEvent then work. Any value other than centered is shown as hidden.
 */
#include "ControlDeck/CaptureAreaPill.h"

#include <QFontMetrics>
#include <QPainter>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/SymbolIcon.h"
#include "ControlDeck/Kit/Theme.h"

namespace qm {
namespace {

constexpr int kGlyph = 11;

QFont pillFont() { return Theme::font(TextStyle::caption, QFont::Medium); }

}  // namespace

CaptureAreaPill::CaptureAreaPill(QWidget* parent) : QAbstractButton(parent) {
    // Focus comes by the Tab key only; a click does not take it from another control.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setPresentation(OutputWindowPresentation::docked);
    setText(QStringLiteral("Hidden"));
}

void CaptureAreaPill::setPresentation(OutputWindowPresentation presentation) {
    presentation_ = presentation;
    const QString text = presentation == OutputWindowPresentation::centered ? QStringLiteral("Capture Area")
                                                                             : QStringLiteral("Hidden");
    // The size depends on nothing but the text and the font, so the layout is told only when the
    // text changes.
    if (text != this->text()) {
        setText(text);
        updateGeometry();
    }
    update();
}

QSize CaptureAreaPill::sizeHint() const {
    const QFontMetrics metrics(pillFont());
    // With a text 40 wide and 15 high this gives 6 + 11 + 4 + 40 + 6 = 67 by 15 + 6 = 21.
    // paintEvent starts the text at the same 6 + 11 + 4 = 21 from the left.
    return {6 + kGlyph + 4 + metrics.horizontalAdvance(text()) + 6, std::max(metrics.height(), kGlyph) + 6};
}

void CaptureAreaPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(isDown() ? 0.7 : 1.0);
    const bool centered = presentation_ == OutputWindowPresentation::centered;
    CardPainter::paint(painter, QRectF(rect()), 6,
                       centered ? Theme::color(ThemeColor::blue, this, 0.15) : Theme::color(ThemeColor::gray, this, 0.1),
                       Qt::transparent);
    const QColor ink = centered ? Theme::color(ThemeColor::blue, this) : Theme::color(ThemeColor::secondary, this);
    SymbolIcon::paint(painter, QRectF(6, (height() - kGlyph) / 2.0, kGlyph, kGlyph), centered ? "eye" : "eye.slash", ink);
    painter.setFont(pillFont());
    painter.setPen(ink);
    painter.drawText(QRect(6 + kGlyph + 4, 0, width() - (6 + kGlyph + 4), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

}  // namespace qm
