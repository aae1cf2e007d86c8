#include "Platform/Qt/QtWindowBackgrounds.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

namespace qm {

namespace {

// The always-on-top flag a window's X window was made with.
constexpr char kMadeOnTop[] = "qm.madeOnTop";

bool isOnTop(const QWindow* window) { return window->flags().testFlag(Qt::WindowStaysOnTopHint); }

}  // namespace

void QtWindowBackgrounds::install() {
    static QtWindowBackgrounds* filter = nullptr;
    if (filter || !qApp) return;
    filter = new QtWindowBackgrounds(qApp);
    qApp->installEventFilter(filter);
}

void QtWindowBackgrounds::apply(QWidget* window) {
    if (!window || !window->isWindow() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QWindow* handle = window->windowHandle();
    if (!x11 || !handle || !handle->handle()) return;
    const QColor colour = window->palette().color(QPalette::Window);
    // True-colour visuals only here: 24 bits, or 32 with alpha in the top byte.
    std::uint32_t pixel = colour.rgb() & 0xffffffu;
    if (handle->format().alphaBufferSize() > 0) pixel |= 0xff000000u;
    xcb_change_window_attributes(x11->connection(), static_cast<xcb_window_t>(handle->winId()), XCB_CW_BACK_PIXEL,
                                 &pixel);
}

void QtWindowBackgrounds::renewIfStale(QWidget* window) {
    if (!window || !window->isWindow() || window->isVisible()) return;
    QWindow* handle = window->windowHandle();
    if (!handle || !handle->handle() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    const QVariant madeOnTop = handle->property(kMadeOnTop);
    if (!madeOnTop.isValid() || madeOnTop.toBool() == isOnTop(handle)) return;
    // The widget hands its own flags to the new window: they must be the window's, or the level
    // goes back and Qt makes yet another X window.
    window->overrideWindowFlags(handle->flags());
    handle->destroy();
    handle->create();
}

bool QtWindowBackgrounds::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::PlatformSurface && watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
            window->setProperty(kMadeOnTop, isOnTop(window));
        return false;
    }
    if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Show:
        // A top-level's show event comes after its X window is made and before it is mapped.
        apply(widget);
        break;
    case QEvent::Hide: {
        // Hidden while its level changed: renewed on the next turn, unless shown again by then.
        QPointer<QWidget> hidden(widget);
        QTimer::singleShot(0, this, [hidden] { renewIfStale(hidden); });
        break;
    }
    default:
        break;
    }
    return false;
}

}  // namespace qm
