/*
 * Draws a capsule button whose size follows its own text and weight. The title and the active flag
 * both feed sizeHint(), so either setter resizes the button itself; the owner then needs to place
 * its neighbours again. Clicks come from the base class, and the active flag is set from outside,
 * never by a click.
 */
#include "Windows/PresetChipButton.h"

#include <QPainter>
#include <QPainterPath>

#include "ControlDeck/Kit/Theme.h"

namespace qm {

PresetChipButton::PresetChipButton(std::string presetID, QWidget* parent)
    : QAbstractButton(parent), presetID_(std::move(presetID)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QFont PresetChipButton::chipFont() const { return Theme::systemFont(9, active_ ? QFont::Black : QFont::DemiBold); }

void PresetChipButton::setTitle(const std::string& title) {
    // Compared in upper case, the form text() holds, so an unchanged title costs no resize.
    const QString upper = QString::fromStdString(title).toUpper();
    if (upper == text()) return;
    setText(upper);
    updateGeometry();
    resize(sizeHint());
}

void PresetChipButton::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    updateGeometry();
    resize(sizeHint());
    update();
}

QSize PresetChipButton::sizeHint() const {
    const QFontMetrics metrics(chipFont());
    // Padding is 8 on each side and 4 above and below, plus one row for the shadow: text 40 by 11
    // gives 56 by 20.
    return QSize(metrics.horizontalAdvance(text()) + 16, metrics.height() + 8 + 1);
}

void PresetChipButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body(0, 0, width(), height() - 1);
    const qreal radius = body.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.3f));
    painter.drawRoundedRect(body.translated(0, 1), radius, radius);
    const QColor indigo = Theme::color(ThemeColor::indigo, true);
    painter.setBrush(active_ ? Theme::withOpacity(indigo, 0.9) : QColor::fromRgbF(0, 0, 0, 0.6f));
    painter.drawRoundedRect(body, radius, radius);
    const qreal line = active_ ? 1.5 : 1.0;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(active_ ? indigo : QColor::fromRgbF(1, 1, 1, 0.2f), line));
    // Moved in by half the pen width so that the stroke stays inside the body: 0.75 for the 1.5
    // pen.
    const QRectF inner = body.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    painter.setFont(chipFont());
    painter.setPen(active_ ? QColor(Qt::white) : QColor::fromRgbF(1, 1, 1, 0.8f));
    painter.drawText(body, Qt::AlignCenter, text());
}

}  // namespace qm
