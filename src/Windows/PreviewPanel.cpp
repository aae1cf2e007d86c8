/*
 * Shows content in a frameless window and lets a press on its background drag another window. The
 * native window's event filter runs the press handler ahead of widget dispatch; a left press that
 * reaches the panel records the pointer and the parent's origin, moves are applied as offsets from
 * that pair, and a release clears it. The parent is held weakly and locked on each press and move,
 * so once it is gone these events fall back to QWidget's handling.
 */
#include "Windows/PreviewPanel.h"

#include <QMouseEvent>
#include <QWindow>

#include "Platform/ManagedWindow.h"

namespace qm {

PreviewPanel::PreviewPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setWindowTitle(QStringLiteral("Quillomere Preview"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    resize(520, 293);
    // The window sees each press once, before any widget in it, whichever widget takes it.
    create();
    // windowHandle() is null until create() has made the native window.
    windowHandle()->installEventFilter(this);
}

PreviewPanel::~PreviewPanel() = default;

void PreviewPanel::setContent(QWidget* content) {
    content_ = content;
    content_->setParent(this);
    content_->setGeometry(rect());
    // setParent() hides a widget, so it must be shown again.
    content_->show();
}

bool PreviewPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress && pressHandler_) pressHandler_();
    // The press is not consumed; it still goes on to the widget under it.
    return QWidget::eventFilter(watched, event);
}

void PreviewPanel::mousePressEvent(QMouseEvent* event) {
    const auto parent = parent_.lock();
    if (!parent || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    initialMouseScreenPosition_ = event->globalPosition().toPoint();
    const ScreenRect frame = parent->frame();
    initialParentOrigin_ = Point{frame.x, frame.y};
    event->accept();
}

void PreviewPanel::mouseMoveEvent(QMouseEvent* event) {
    const auto parent = parent_.lock();
    if (!parent || !initialMouseScreenPosition_ || !initialParentOrigin_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Measured from the press, not the last move, so errors do not add up: a parent at (100, 200)
    // dragged 30 right and 10 down lands at (130, 190).
    const QPoint delta = event->globalPosition().toPoint() - *initialMouseScreenPosition_;
    ScreenRect frame = parent->frame();
    // Screen space grows upwards, Qt's downwards.
    frame.x = initialParentOrigin_->x + delta.x();
    frame.y = initialParentOrigin_->y - delta.y();
    parent->setFrame(frame, false);
}

void PreviewPanel::mouseReleaseEvent(QMouseEvent* event) {
    initialMouseScreenPosition_.reset();
    initialParentOrigin_.reset();
    QWidget::mouseReleaseEvent(event);
}

void PreviewPanel::resizeEvent(QResizeEvent*) {
    if (content_) content_->setGeometry(rect());
}

}  // namespace qm
