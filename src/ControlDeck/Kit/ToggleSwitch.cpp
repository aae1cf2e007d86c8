/*
 * Paints the switch from the button's checked, enabled and focus states on every paint; the click
 * handling and the state itself come from QAbstractButton. The track keeps its hinted size and is
 * centred if the widget is larger.
 */
#include "ControlDeck/Kit/ToggleSwitch.h"

#include <QPainter>

#include "ControlDeck/Kit/Theme.h"

namespace qm {

ToggleSwitch::ToggleSwitch(QWidget* parent, bool small) : QAbstractButton(parent), small_(small) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const { return small_ ? QSize(26, 15) : QSize(32, 18); }

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize size = sizeHint();
    const QRectF track(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
    const double opacity = isEnabled() ? 1.0 : 0.45;
    const QColor on = Theme::color(ThemeColor::accent, this, opacity);
    // The light separator colour has an alpha of only 0.10, so it is doubled to about 0.20 to be
    // visible; dark mode uses gray at half strength.
    const QColor off = Theme::color(Theme::isDark(this) ? ThemeColor::gray : ThemeColor::separator, this,
                                    Theme::isDark(this) ? 0.5 * opacity : 2.0 * opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? on : off);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 4;
    // The knob keeps 2 px from the track: in a 32 × 18 track it is 14 wide and starts at 2 when
    // off, 16 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Theme::withOpacity(Qt::white, opacity));
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::color(ThemeColor::accent, this, 0.5), 2));
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), track.height() / 2 + 1, track.height() / 2 + 1);
    }
}

}  // namespace qm
