/*
 * Draws a frameless window shaped as a rounded body with an arrow towards its anchor. place() does
 * the main work: it picks the side of the anchor, settles the content height, and sets arrowEdge_
 * and arrowX_, which bodyRect(), the mask and the painting then read. Those two must be set before
 * setGeometry(), as a resize it causes runs applyMask(). After setPopoverSize(), place() has to
 * run again for the window to match.
 */
#include "ControlDeck/Kit/PopoverWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>

#include "ControlDeck/Kit/Theme.h"

namespace qm {
namespace {

QPainterPath shapePath(const QRectF& body, PopoverWindow::ArrowEdge edge, qreal arrowX) {
    QPainterPath path;
    path.addRoundedRect(body, PopoverWindow::kCornerRadius, PopoverWindow::kCornerRadius);
    QPainterPath arrow;
    const qreal half = PopoverWindow::kArrowHalfWidth;
    if (edge == PopoverWindow::ArrowEdge::bottom) {
        // The base lies 1 px inside the body so that united() merges both into one outline without
        // a line between them.
        arrow.moveTo(arrowX - half, body.bottom() - 1);
        arrow.lineTo(arrowX, body.bottom() + PopoverWindow::kArrowHeight);
        arrow.lineTo(arrowX + half, body.bottom() - 1);
    } else {
        arrow.moveTo(arrowX - half, body.top() + 1);
        arrow.lineTo(arrowX, body.top() - PopoverWindow::kArrowHeight);
        arrow.lineTo(arrowX + half, body.top() + 1);
    }
    arrow.closeSubpath();
    return path.united(arrow);
}

}  // namespace

PopoverWindow::PopoverWindow(QWidget* controlWindow, QWidget* content, PopoverSize size)
    : QWidget(controlWindow, Qt::Tool | Qt::FramelessWindowHint), content_(content), size_(size) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(false);
    // Windows do not inherit their parent's palette; the popover follows the control window's.
    if (controlWindow) setPalette(controlWindow->palette());
    content_->setParent(this);
    content_->setFixedWidth(size_.width);
    if (size_.height) content_->setFixedHeight(*size_.height);
    setWindowTitle(QStringLiteral("Quillomere Popover"));
}

void PopoverWindow::setPopoverSize(PopoverSize size) {
    size_ = size;
    content_->setFixedWidth(size_.width);
    if (size_.height) content_->setFixedHeight(*size_.height);
}

int PopoverWindow::contentHeight(int maximum) const {
    if (size_.height) return *size_.height;
    int h = content_->heightForWidth(size_.width);
    if (h < 0) h = content_->sizeHint().height();
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    return std::clamp(h, 0, std::max(0, maximum));
}

QRect PopoverWindow::bodyRect() const {
    const int top = arrowEdge_ == ArrowEdge::top ? kArrowHeight : 0;
    return QRect(0, top, width(), height() - kArrowHeight);
}

QPoint PopoverWindow::arrowTip() const {
    const QRect body = bodyRect();
    // QRect::bottom() is the last row inside the body, hence the + 1.
    const int y = arrowEdge_ == ArrowEdge::bottom ? body.bottom() + 1 + kArrowHeight : body.top() - kArrowHeight;
    return mapToGlobal(QPoint(arrowX_, y));
}

void PopoverWindow::place(const QRect& anchor) {
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry().adjusted(kScreenMargin, kScreenMargin, -kScreenMargin,
                                                                      -kScreenMargin)
                              : QRect(0, 0, 1920, 1080);
    const int width = size_.width + 2 * size_.padding;
    // Height left for content above the anchor, after the arrow and both paddings.
    const int roomAbove = anchor.top() - area.top() - kArrowHeight - 2 * size_.padding;
    const int roomBelow = area.bottom() - anchor.bottom() - kArrowHeight - 2 * size_.padding;
    const int wanted = contentHeight(std::max(roomAbove, roomBelow));
    // An arrow on the bottom edge means the popover is above the anchor, the preferred side. For a
    // content height of 300 without a fixed size, 200 above and 500 below puts it below; 200 above
    // and 150 below keeps it above, cut to 200.
    arrowEdge_ = wanted <= roomAbove || roomAbove >= roomBelow ? ArrowEdge::bottom : ArrowEdge::top;
    const int room = arrowEdge_ == ArrowEdge::bottom ? roomAbove : roomBelow;
    const int content = std::clamp(wanted, 0, std::max(0, room));
    if (!size_.height) content_->setFixedHeight(content);
    const int height = content + 2 * size_.padding + kArrowHeight;

    const int centerX = anchor.left() + anchor.width() / 2;
    // With area.left() 10, area.right() 1009, width 300 and centerX 950, the centred position 800
    // is pulled back to 710. A popover wider than the area starts at its left edge.
    const int left = std::clamp(centerX - width / 2, area.left(), std::max(area.left(), area.right() + 1 - width));
    const int top = arrowEdge_ == ArrowEdge::bottom ? anchor.top() - height : anchor.bottom() + 1;
    // Keeps pointing at the anchor's centre after that shift, here 950 - 710 = 240, but stays
    // clear of the rounded corners. The width must be at least twice kCornerRadius +
    // kArrowHalfWidth, or the clamp bounds cross.
    arrowX_ = std::clamp(centerX - left, kCornerRadius + kArrowHalfWidth, width - kCornerRadius - kArrowHalfWidth);

    setGeometry(left, top, width, height);
    content_->move(size_.padding, bodyRect().top() + size_.padding);
    // Needed even without a resize, since the arrow may have moved while the size stayed the same.
    applyMask();
    update();
}

void PopoverWindow::applyMask() {
    // The offscreen platform keeps no shapes (it would only warn); the body is painted opaque anyway.
    static const bool canMask = QGuiApplication::platformName() != QStringLiteral("offscreen");
    if (!canMask) return;
    const QPainterPath path = shapePath(QRectF(bodyRect()), arrowEdge_, arrowX_);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void PopoverWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyMask();
}

void PopoverWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Opaque first: without a compositor, pixels outside the path would show black.
    painter.fillRect(rect(), Theme::color(ThemeColor::windowBackground, this));
    // The inset puts the 1 px outline on whole pixels, within the masked body.
    const QRectF body = QRectF(bodyRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = shapePath(body, arrowEdge_, arrowX_);
    painter.fillPath(path, Theme::color(ThemeColor::windowBackground, this));
    painter.setPen(QPen(Theme::color(ThemeColor::separator, this, 2.0), 1));
    painter.drawPath(path);
}

}  // namespace qm
