/*
 * Paints a button from its style, its tint and whether it is small. sizeHint() and paintEvent()
 * each work out the same row of optional glyph, 4 px gap and text from buttonFont(), so a change
 * to one needs the same change in the other, or the content no longer sits within its margins. The
 * size policy is fixed, so layouts use the hint as it stands.
 */
#include "ControlDeck/Kit/KitButton.h"

#include <QFontMetrics>
#include <QPainter>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/SymbolIcon.h"

namespace qm {

KitButton::KitButton(const QString& text, Style style, QWidget* parent, bool small)
    : QAbstractButton(parent), style_(style), small_(small) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches the button but a click does not give it focus, so the ring in paintEvent()
    // follows keyboard use.
    setFocusPolicy(Qt::TabFocus);
}

void KitButton::setTint(ThemeColor tint) {
    tint_ = tint;
    update();
}

void KitButton::setSymbol(std::string symbolName) {
    symbol_ = std::move(symbolName);
    updateGeometry();
    update();
}

QFont KitButton::buttonFont() const {
    return small_ ? Theme::smallControlFont(QFont::Medium) : Theme::font(TextStyle::body, QFont::Medium);
}

QSize KitButton::sizeHint() const {
    const QFontMetrics metrics(buttonFont());
    // Text 40 px wide in a 14 px high font, with a symbol, in a small bordered button: 40 + 18 + 2
    // * 8 = 74.
    const int glyph = symbol_.empty() ? 0 : metrics.height() + 4;
    const int horizontal = style_ == Style::plain ? 4 : (small_ ? 8 : 12);
    return {metrics.horizontalAdvance(text()) + glyph + 2 * horizontal,
            small_ ? Theme::kSmallControlHeight : 26};
}

void KitButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double opacity = isEnabled() ? (isDown() ? 0.75 : 1.0) : 0.45;
    // Half a pixel in, so a 1 px outline covers whole pixels instead of blurring across two.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = small_ ? 5 : 6;
    QColor textColor;
    switch (style_) {
        case Style::prominent:
            CardPainter::paint(painter, body, radius, Theme::color(tint_, this, opacity), Qt::transparent);
            textColor = Theme::withOpacity(Qt::white, opacity);
            break;
        case Style::bordered:
            CardPainter::paint(painter, body, radius, Theme::color(ThemeColor::controlBackground, this, opacity),
                               Theme::color(ThemeColor::separator, this, 2.0 * opacity));
            textColor = Theme::color(ThemeColor::primary, this, opacity);
            break;
        case Style::plain:
            textColor = Theme::color(tint_, this, opacity);
            break;
    }
    painter.setFont(buttonFont());
    const QFontMetrics metrics(buttonFont());
    const int glyph = symbol_.empty() ? 0 : metrics.height();
    const int contentWidth = metrics.horizontalAdvance(text()) + (glyph ? glyph + 4 : 0);
    // In a 74 px button with 40 px of text and a 14 px glyph the content is 58 wide, so x starts
    // at 8, the margin of the hint.
    qreal x = (width() - contentWidth) / 2.0;
    if (glyph) {
        SymbolIcon::paint(painter, QRectF(x, (height() - glyph) / 2.0, glyph, glyph), symbol_, textColor);
        x += glyph + 4;
    }
    painter.setPen(textColor);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::color(ThemeColor::accent, this, 0.5), 2));
        painter.drawRoundedRect(body, radius, radius);
    }
}

}  // namespace qm
