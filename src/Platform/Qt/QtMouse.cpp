/*
 * Answers where the pointer is and whether a button is held, and tells subscribers when the left
 * button is released. Position and buttons are read when asked for; releases and drags come from
 * an event filter on the application object, which must exist before this object is created. The
 * filter raises a flag for the current event, runs the subscribed handlers on a release, and lets
 * a queued call lower the flag afterwards.
 */
#include "Platform/Qt/QtMouse.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWidget>
#include <memory>
#include <xcb/xcb.h>

#include "Platform/Qt/QtScreens.h"

namespace qm {

QtMouse::QtMouse() { QCoreApplication::instance()->installEventFilter(this); }

QtMouse::~QtMouse() {
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

Point QtMouse::location() const { return QtScreens::toScreenSpace(QCursor::pos()); }

// Waits for the X server's answer about the pointer. Off X11, or when the query fails, it falls
// back to the buttons Qt has seen.
bool QtMouse::isAnyButtonPressed() const {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
    if (c) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        std::unique_ptr<xcb_query_pointer_reply_t, decltype(&free)> reply(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr), &free);
        if (reply) {
            constexpr std::uint16_t buttons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 |
                                              XCB_KEY_BUT_MASK_BUTTON_3 | XCB_KEY_BUT_MASK_BUTTON_4 |
                                              XCB_KEY_BUT_MASK_BUTTON_5;
            return (reply->mask & buttons) != 0;
        }
    }
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

Subscription QtMouse::addLeftMouseUpMonitor(std::function<void()> handler) {
    const auto id = monitors_->nextId++;
    monitors_->list.emplace_back(id, std::move(handler));
    // The cancel step holds the list weakly, so a subscription may outlive this object. Ids are
    // never reused, so cancelling removes just its own entry.
    std::weak_ptr<Monitors> weak = monitors_;
    return Subscription([weak, id] {
        if (auto monitors = weak.lock())
            std::erase_if(monitors->list, [id](const auto& entry) { return entry.first == id; });
    });
}

bool QtMouse::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
    // Each mouse event reaches a window (QWindow) once before it is handed to widgets and propagated
    // through their parents; count it there.
    if (!watched->isWindowType()) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const bool isLeftRelease = type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton;
    const bool isLeftDrag = type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton);
    if (!isLeftRelease && !isLeftDrag) return false;
    isInLeftDragOrRelease_ = true;
    // One queued reset is enough: further events before it runs share it.
    if (!hasPendingReset_) {
        hasPendingReset_ = true;
        // Cleared once the event has been handled.
        QMetaObject::invokeMethod(
            this,
            [this] {
                isInLeftDragOrRelease_ = false;
                hasPendingReset_ = false;
            },
            Qt::QueuedConnection);
    }
    if (isLeftRelease) {
        // The handlers are copied first because one may add or remove monitors while it runs. One
        // removed by an earlier handler still runs this time.
        std::vector<std::function<void()>> handlers;
        for (const auto& entry : monitors_->list) handlers.push_back(entry.second);
        for (const auto& handler : handlers) handler();
    }
    return false;
}

}  // namespace qm
