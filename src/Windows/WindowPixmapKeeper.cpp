#include "Windows/WindowPixmapKeeper.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/composite.h>
#include <xcb/xcb.h>

namespace qm {

void WindowPixmapKeeper::keep(QWidget& topLevel) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    xcb_connection_t* c = x11->connection();
    // The window's handle, not QWidget::winId(), which can keep a destroyed window's number.
    QWindow* handle = topLevel.windowHandle();
    if (!c || !handle) return;
    const auto window = static_cast<xcb_window_t>(handle->winId());
    if (!window || window == kept_) return;
    // Automatic: the server still draws the window where it is on screen. A second redirection of
    // one window by one client is an error, hence the record of the last one.
    xcb_composite_redirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
    kept_ = window;
}

}  // namespace qm
