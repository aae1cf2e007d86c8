/*
 * Reports its content's height for the current width, up to a cap, as its own, so the surrounding
 * layout can give it that much and scrolling starts beyond it. The content comes in through
 * setContent(), which also installs the event filter that passes the content's layout changes on
 * to the parent layout.
 */
#include "ControlDeck/Kit/FittingScrollArea.h"

#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

namespace qm {

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FittingScrollArea::setContent(QWidget* content) {
    content->setAutoFillBackground(false);
    // Takes ownership and deletes any earlier content.
    setWidget(content);
    content->installEventFilter(this);
    updateGeometry();
}

void FittingScrollArea::setMaximumContentHeight(int height) {
    maximumContentHeight_ = height;
    updateGeometry();
}

int FittingScrollArea::cap() const {
    if (maximumContentHeight_ > 0) return maximumContentHeight_;
    const QScreen* s = screen();
    // Leaves 80 px of the screen free: 1040 available gives a cap of 960.
    return s ? s->availableGeometry().height() - 80 : 800;
}

int FittingScrollArea::contentHeight(int width) const {
    const QWidget* content = widget();
    if (!content) return 0;
    const int h = content->heightForWidth(width);
    // A negative heightForWidth() means the height does not depend on the width.
    return h >= 0 ? h : content->sizeHint().height();
}

int FittingScrollArea::heightForWidth(int width) const { return std::min(contentHeight(width), cap()); }

QSize FittingScrollArea::sizeHint() const {
    const QWidget* content = widget();
    const int width = content ? content->sizeHint().width() : 0;
    return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

// Zero lets a layout shrink the area below its content, which then scrolls.
QSize FittingScrollArea::minimumSizeHint() const { return {0, 0}; }

bool FittingScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace qm
