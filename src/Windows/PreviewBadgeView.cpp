/*
 * Paints a fixed label on a capsule and keeps the result in a PaintCache, which needs no
 * invalidate() call as neither the text nor the colour changes.
 */
#include "Windows/PreviewBadgeView.h"

#include <QPainter>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/Theme.h"

namespace qm {

namespace {
const QString kText = QStringLiteral("PREVIEW");
}

PreviewBadgeView::PreviewBadgeView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Set before resize(), since sizeHint() measures with this font.
    setFont(Theme::systemFont(9, QFont::Bold));
    resize(sizeHint());
}

QSize PreviewBadgeView::sizeHint() const {
    const QFontMetrics metrics(font());
    // Leaves 6 on each side and 3 above and below the text.
    return QSize(metrics.horizontalAdvance(kText) + 12, metrics.height() + 6);
}

void PreviewBadgeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    cache_.draw(painter, *this, [this](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        CardPainter::paintCapsule(p, QRectF(rect()), Theme::withOpacity(Theme::color(ThemeColor::blue, true), 0.7));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, kText);
    });
}

}  // namespace qm
