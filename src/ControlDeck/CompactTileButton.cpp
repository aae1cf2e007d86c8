/*
 * Draws a tile with a symbol, a title and a subtitle stacked in the middle, and runs an action
 * when clicked. Everything shown comes from one state value, which setState replaces as a whole
 * before asking for a repaint. The enabled flag lives both in that state and in the widget, and
 * the constructor and setState copy it across so that the two agree.
 */
#include "ControlDeck/CompactTileButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/SymbolIcon.h"

namespace qm {
namespace {

constexpr int kSymbolSize = 15;
constexpr int kSpacing = 5;
constexpr int kTextInset = 6;

// Text that fits, even exactly, is returned unchanged; only longer text goes through the
// shortening.
QString elidedLine(const QString& text, const QFont& font, int width) {
    if (QFontMetricsF(font).horizontalAdvance(text) <= width) return text;
    return ElidedLabel::elided(text, font, width);
}

}  // namespace

CompactTileButton::CompactTileButton(CompactTileState state, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), state_(std::move(state)), action_(std::move(action)) {
    setEnabled(state_.isEnabled);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(80);
    setFixedHeight(kHeight);
    // Reads the state at the time of the click, so a later setState counts. An empty action is
    // allowed.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (state_.isEnabled && action_) action_();
    });
}

void CompactTileButton::setState(const CompactTileState& state) {
    // An equal state returns at once, so callers can pass the current state repeatedly without
    // causing repaints.
    if (state == state_) return;
    state_ = state;
    setEnabled(state_.isEnabled);
    setAccessibleName(QString::fromStdString(state_.title));
    update();
}

// The subtitle exactly as painted, shortened to the present width: a tile 96 wide leaves 96 - 12 =
// 84 for it.
QString CompactTileButton::displayedSubtitle() const {
    return elidedLine(QString::fromStdString(state_.subtitle), Theme::font(TextStyle::caption2),
                      width() - 2 * kTextInset);
}

// The height was fixed in the constructor, so height() returns that value here and only the width
// is a wish.
QSize CompactTileButton::sizeHint() const { return {96, height()}; }
QSize CompactTileButton::minimumSizeHint() const { return {80, height()}; }

void CompactTileButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The two factors multiply: a base of 0.5 drops to 0.4 while the tile is pressed. It holds for
    // all drawing up to the focus ring.
    painter.setOpacity(drawnOpacity() * (isDown() ? 0.8 : 1.0));
    const bool filled = state_.prominence == CompactTileProminence::filled;
    const QColor tint = Theme::color(state_.tint, this);
    const QRectF body(rect());
    CardPainter::paint(painter, body, 12,
                       filled ? Theme::withOpacity(tint, 0.16) : Theme::color(ThemeColor::controlBackground, this),
                       filled ? Theme::withOpacity(tint, 0.32) : Theme::color(ThemeColor::separator, this, 0.62));

    const QFont titleFont = Theme::font(TextStyle::caption, QFont::DemiBold);
    const QFont subtitleFont = Theme::font(TextStyle::caption2);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal subtitleHeight = QFontMetricsF(subtitleFont).height();
    // With text lines of 14 and 12 the stack is 15 + 5 + 14 + 5 + 12 = 51, and y starts at half of
    // the height left over. It then moves down part by part in this same order.
    const qreal stack = kSymbolSize + kSpacing + titleHeight + kSpacing + subtitleHeight;
    qreal y = (height() - stack) / 2.0;
    SymbolIcon::paint(painter, QRectF((width() - kSymbolSize) / 2.0, y, kSymbolSize, kSymbolSize), state_.symbolName,
                      tint);
    y += kSymbolSize + kSpacing;
    const int textWidth = width() - 2 * kTextInset;
    painter.setFont(titleFont);
    painter.setPen(filled ? tint : Theme::color(ThemeColor::primary, this));
    painter.drawText(QRectF(kTextInset, y, textWidth, titleHeight), Qt::AlignCenter,
                     elidedLine(QString::fromStdString(state_.title), titleFont, textWidth));
    y += titleHeight + kSpacing;
    painter.setFont(subtitleFont);
    painter.setPen(filled ? Theme::withOpacity(tint, 0.82) : Theme::color(ThemeColor::secondary, this));
    painter.drawText(QRectF(kTextInset, y, textWidth, subtitleHeight), Qt::AlignCenter, displayedSubtitle());

    // The optional mark takes a 9-point square, 8 points from the top and right edges; in a tile
    // 96 wide it starts at x = 79.
    if (state_.accessorySymbolName) {
        SymbolIcon::paint(painter, QRectF(width() - 8 - 9, 8, 9, 9), *state_.accessorySymbolName,
                          Theme::color(ThemeColor::secondary, this));
    }
    if (hasFocus()) {
        // Back to full opacity, so the focus ring stays clear on a dimmed or pressed tile. Its
        // radius of 11 is the card's 12 less the inset of 1, which keeps the corners parallel.
        painter.setOpacity(1.0);
        CardPainter::paint(painter, body.adjusted(1, 1, -1, -1), 11, Qt::transparent,
                           Theme::color(ThemeColor::accent, this, 0.6), 2);
    }
}

}  // namespace qm
