/*
 * Drives a QWidget as a ManagedWindow on X11. Requests go out through Qt and, where Qt's knowledge
 * or means fall short, straight to the X server; what happens comes back through an event filter
 * on the widget, which compares it with the last known position, screen and state and notifies
 * subscribers of real changes. Geometry requests on a visible window are checked later by timer
 * and repeated if they did not take. A list of live adapters lets a normal window put the floating
 * ones back on top. Children are held weakly and follow moves, hiding and showing.
 */
#include "Platform/Qt/QtManagedWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

#include "Platform/Qt/QtScreens.h"
#include "Platform/Qt/QtWindowBackgrounds.h"

namespace qm {

namespace {
// Checks run 60 ms apart and up to three of them may set the frame again, so a window that will
// not comply is left alone after about 240 ms.
constexpr int kFrameRetries = 3;
constexpr int kFrameCheckDelayMs = 60;
// In pixels, horizontal plus vertical, so that a click with a one-pixel tremble does not become a
// drag.
constexpr int kDragThreshold = 2;
// Beyond any 16-bit X coordinate, so on no monitor.
constexpr std::uint32_t kNowhere = 1'000'000;

xcb_connection_t* xcbConnection() {
    // Null off the xcb platform; callers then leave out their X11 step.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    // The 0 asks the server to create the atom if it does not exist yet. The reply is allocated
    // with malloc, hence free as the deleter, and waiting for it is a round trip to the server.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(strlen(name)), name), nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Every adapter alive, oldest first.
std::vector<QtManagedWindow*>& liveWindows() {
    // Raw pointers: the constructor adds an adapter and the destructor removes it, so none in the
    // list dangles.
    static std::vector<QtManagedWindow*> windows;
    return windows;
}

bool isOnAnyScreen(const QRect& rect) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().intersects(rect)) return true;
    return false;
}
}  // namespace

// Starts from the widget's present position, state and screen, so that the first event is reported
// only if it changes something. The event filter is what feeds the notifications; without it the
// adapter would stay silent.
QtManagedWindow::QtManagedWindow(QWidget* widget, std::shared_ptr<const QtScreens> screens)
    : widget_(widget), screens_(std::move(screens)) {
    QtWindowBackgrounds::install();
    if (widget->isVisible()) QtWindowBackgrounds::apply(widget);
    liveWindows().push_back(this);
    widget->installEventFilter(this);
    lastPosition_ = widget->pos();
    wasMinimized_ = widget->isMinimized();
    if (auto s = screen()) {
        lastScreenNumber_ = s->displayNumber;
        lastScreenName_ = QString::fromStdString(s->localizedName);
    }
    readWindowNumber();
}

QtManagedWindow::~QtManagedWindow() {
    std::erase(liveWindows(), this);
    if (widget_) widget_->removeEventFilter(this);
}

std::uint32_t QtManagedWindow::windowNumber() const { return windowNumber_; }

// Called wherever the X window may have been created or replaced. The first number is stored
// silently; a later, different one is announced. While the widget has no native window, the old
// number stays.
void QtManagedWindow::readWindowNumber() {
    if (!widget_ || !widget_->windowHandle()) return;
    const auto number = static_cast<std::uint32_t>(widget_->windowHandle()->winId());
    if (number == windowNumber_) return;
    const bool hadNumber = windowNumber_ != 0;
    windowNumber_ = number;
    if (hadNumber) notify(ManagedWindowEvent::didChangeWindowNumber);
}

// Qt counts a minimized widget as visible, so the minimized state has to be excluded separately.
bool QtManagedWindow::isVisible() const { return widget_ && widget_->isVisible() && !widget_->isMinimized(); }

bool QtManagedWindow::isMiniaturized() const { return widget_ && widget_->isMinimized(); }

void QtManagedWindow::deminiaturize() {
    if (!widget_ || !widget_->isMinimized()) return;
    // Clears just the minimized bit, so a window that was also maximized comes back maximized.
    widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
    widget_->show();
}

void QtManagedWindow::makeKeyAndOrderFront() {
    if (!widget_) return;
    widget_->show();
    widget_->raise();
    // After raise(), which may have covered a floating window, and before the focus is taken.
    raiseFloatingWindows();
    widget_->activateWindow();
    readWindowNumber();
}

// Like makeKeyAndOrderFront but without taking the focus. Visible children are raised after this
// window so that they end up above it, and each does the same for its own.
void QtManagedWindow::orderFrontRegardless() {
    if (!widget_) return;
    widget_->show();
    widget_->raise();
    for (const auto& weak : children_)
        if (auto child = weak.lock(); child && child->isVisible()) child->orderFrontRegardless();
    raiseFloatingWindows();
    readWindowNumber();
}

void QtManagedWindow::raiseFloatingWindows() {
    // Without a window manager nothing keeps a floating window above the others: a normal window
    // of ours raised or mapped would cover it.
    if (level_ != WindowLevel::normal) return;
    // Goes through the list oldest first, so among several floating windows the newest ends on
    // top.
    for (QtManagedWindow* other : liveWindows()) {
        if (other != this && other->level_ == WindowLevel::floating && other->isVisible()) other->widget_->raise();
    }
}

// Hiding sends a Hide event through the filter, which takes the visible children along. The number
// is read last, because renewing the background may change the X window.
void QtManagedWindow::orderOut() {
    if (!widget_) return;
    widget_->hide();
    QtWindowBackgrounds::renewIfStale(widget_);
    readWindowNumber();
}

QRect QtManagedWindow::realGeometry() const {
    if (!widget_) return {};
    // Qt's idea of the geometry misses a window manager's clamping of a reparented window: ask the
    // server where the window really is.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QWindow* handle = widget_->windowHandle();
    xcb_connection_t* c = x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
    if (!c || !handle || !widget_->isVisible()) return widget_->geometry();
    const auto window = static_cast<xcb_window_t>(handle->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Both requests are sent before either reply is awaited, which costs one wait instead of two.
    // The position comes from the second: a reparented window's own x and y are relative to the
    // window manager's frame, not to the root.
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto originCookie = xcb_translate_coordinates(c, window, root, 0, 0);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr),
                                                                        &free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> origin(
        xcb_translate_coordinates_reply(c, originCookie, nullptr), &free);
    // A missing reply, for instance because the window has just gone, falls back to what Qt knows.
    if (!geometry || !origin) return widget_->geometry();
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

ScreenRect QtManagedWindow::frame() const {
    if (!widget_) return {};
    return QtScreens::toScreenSpace(realGeometry());
}

// The animate flag has no effect. A hidden window is not verified, since realGeometry would just
// return Qt's own value for it.
void QtManagedWindow::setFrame(const ScreenRect& frame, bool) {
    if (!widget_) return;
    const QRect wanted = QtScreens::toQt(frame);
    applyGeometry(wanted);
    if (widget_->isVisible()) verifyGeometry(wanted, kFrameRetries);
}

void QtManagedWindow::applyGeometry(const QRect& rect) {
    // Marked before the move, so that the property change reaches the server ahead of the new
    // position.
    markParked(rect);
    // Our windows are frameless, so the outer frame is the widget's geometry.
    widget_->setGeometry(rect);
}

void QtManagedWindow::markParked(const QRect& rect) {
    // A window manager may keep part of a window moved off every screen in view (openbox keeps a
    // tenth), but it lets an edge that carries a strut go. A right and a bottom strut whose span lies
    // on no monitor reserve nothing and let a parked window leave the screens entirely.
    const bool parked = !isOnAnyScreen(rect);
    // Asks the server only when the state changes, so ordinary moves on the screens cost nothing.
    if (parked == isMarkedParked_) return;
    xcb_connection_t* c = xcbConnection();
    QWindow* handle = widget_->windowHandle();
    // Without a native window isMarkedParked_ is left as it was, and the Show event tries again.
    if (!c || !handle) return;
    const auto window = static_cast<xcb_window_t>(handle->winId());
    const xcb_atom_t strut = internAtom(c, "_NET_WM_STRUT_PARTIAL");
    if (strut == XCB_ATOM_NONE) return;
    if (parked) {
        // left, right, top, bottom, then each edge's span: left y, right y, top x, bottom x.
        const std::uint32_t value[12] = {0, 1, 0, 1, 0, 0, kNowhere, kNowhere, 0, 0, kNowhere, kNowhere};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, strut, XCB_ATOM_CARDINAL, 32, 12, value);
    } else {
        xcb_delete_property(c, window, strut);
    }
    // Set only once the property request has been issued; an early return above leaves the mark
    // open for another try.
    isMarkedParked_ = parked;
}

// Checks after a delay whether the window is where it was asked to be, because the window manager
// answers in its own time. Each call takes a new request number, so a check still pending for an
// older frame gives up: with frame A as request 1 and B as request 2, A's check finds 1 != 2 and
// does not pull the window back.
void QtManagedWindow::verifyGeometry(QRect wanted, int attemptsLeft) {
    const std::uint64_t request = ++geometryRequest_;
    QPointer<QtManagedWindow> self(this);
    QTimer::singleShot(kFrameCheckDelayMs, this, [self, wanted, attemptsLeft, request] {
        // A later request replaces this one.
        if (!self || !self->widget_ || request != self->geometryRequest_) return;
        // With no attempts left the actual position is accepted, whatever it is.
        if (self->realGeometry() == wanted || attemptsLeft <= 0) return;
        ++self->frameRetries_;
        self->applyGeometry(wanted);
        self->verifyGeometry(wanted, attemptsLeft - 1);
    });
}

std::optional<ScreenInfo> QtManagedWindow::screen() const {
    if (!widget_ || !screens_) return std::nullopt;
    // The screen holding most of the window, as the system picks a window's screen.
    const QRect g = widget_->geometry();
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect i = s->geometry().intersected(g);
        const long long area = i.isEmpty() ? 0 : (long long)i.width() * i.height();
        // Strictly greater, so on a tie the screen listed first wins, and a window with no overlap
        // at all gets none. With 600 of its 1000 columns on one screen and 400 on the next,
        // equally high, it belongs to the first.
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    if (!best) return std::nullopt;
    return screens_->info(best);
}

void QtManagedWindow::setSizeLimits(Size minimum, Size maximum) {
    if (!widget_) return;
    // Clamped while still a double: converting an infinite or huge limit straight to int would be
    // undefined. QWIDGETSIZE_MAX is Qt's way of saying no maximum.
    auto clampSide = [](double v) { return int(std::clamp(v, 0.0, double(QWIDGETSIZE_MAX))); };
    widget_->setMinimumSize(clampSide(minimum.width), clampSide(minimum.height));
    widget_->setMaximumSize(clampSide(maximum.width), clampSide(maximum.height));
}

// A window without a native handle just gets the widget flag, which takes effect when its X window
// is created. With a handle, the flag is changed in place to keep the window and its number.
void QtManagedWindow::setLevel(WindowLevel level) {
    if (!widget_ || level == level_) return;
    level_ = level;
    const bool onTop = level == WindowLevel::floating;
    // setWindowFlags on a shown window recreates it under a new X window; the QWindow flag does not.
    if (QWindow* handle = widget_->windowHandle()) {
        handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
        // The widget's own flags say the same, without a new X window: it hands them to the next one.
        widget_->overrideWindowFlags(handle->flags());
        QtWindowBackgrounds::renewIfStale(widget_);
        readWindowNumber();
    } else
        widget_->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

void QtManagedWindow::setTitle(const std::string& title) {
    if (widget_) widget_->setWindowTitle(QString::fromStdString(title));
}

void QtManagedWindow::addChildWindow(const std::shared_ptr<ManagedWindow>& child) {
    // Removing first prevents duplicates, which would move the child twice for one move of this
    // window; a child added again goes to the end of the list.
    removeChildWindow(child);
    children_.push_back(child);
}

void QtManagedWindow::removeChildWindow(const std::shared_ptr<ManagedWindow>& child) {
    // Also matches children that no longer exist, so each call clears out expired entries. Both
    // lists are cleaned; otherwise a child removed while hidden would come back with this window's
    // next Show.
    auto same = [&](const std::weak_ptr<ManagedWindow>& w) {
        auto locked = w.lock();
        return !locked || locked == child;
    };
    std::erase_if(children_, same);
    std::erase_if(childrenHiddenWithMe_, same);
}

// Shifts children by the same distance in screen space: a Qt delta of (10, 5) adds 10 to x and
// takes 5 from y. A child's own Move event then carries its children along.
void QtManagedWindow::followMove(QPoint delta) {
    for (const auto& weak : children_) {
        if (auto child = weak.lock()) {
            ScreenRect f = child->frame();
            f.x += delta.x();
            f.y -= delta.y();  // Qt's y grows downwards
            child->setFrame(f, false);
        }
    }
}

Subscription QtManagedWindow::subscribe(ManagedWindowEvent event, std::function<void()> handler) {
    const auto id = observers_->nextId++;
    observers_->list.push_back(Observer{id, event, std::move(handler)});
    // Held weakly, so a subscription that outlives the window ends without touching freed memory.
    std::weak_ptr<Observers> weak = observers_;
    return Subscription([weak, id] {
        if (auto observers = weak.lock())
            std::erase_if(observers->list, [id](const Observer& o) { return o.id == id; });
    });
}

// The handlers are copied before the first one runs, because a handler may subscribe or
// unsubscribe and so change the list being walked.
void QtManagedWindow::notify(ManagedWindowEvent event) {
    std::vector<std::function<void()>> handlers;
    for (const auto& o : observers_->list)
        if (o.event == event) handlers.push_back(o.handler);
    for (const auto& handler : handlers) handler();
}

// Moves the window by its background. A press records the pointer and window positions, the first
// move past the threshold announces willMove once, and later moves shift the window until the
// release. The cast holds because eventFilter passes in mouse events only.
bool QtManagedWindow::handleMouse(QEvent* event) {
    if (!isMovableByBackground_) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) return false;
        isPressed_ = true;
        isDragging_ = false;
        pressGlobal_ = global;
        pressWindowPosition_ = widget_->pos();
        return true;
    case QEvent::MouseMove:
        // The buttons are tested too, so a drag does not go on if the release never arrived here.
        if (!isPressed_ || !(mouse->buttons() & Qt::LeftButton)) return false;
        if (!isDragging_) {
            // Swallowed, though nothing moves yet: the press was taken by this handler as well.
            if ((global - pressGlobal_).manhattanLength() < kDragThreshold) return true;
            isDragging_ = true;
            notify(ManagedWindowEvent::willMove);
        }
        // Measured from the press, not from the last move, so rounding or a lost event does not
        // add up. Pressed at (500, 300) with the window at (100, 100), a pointer at (530, 290)
        // puts it at (130, 90). The resulting Move event notifies and moves the children.
        if (widget_) widget_->move(pressWindowPosition_ + (global - pressGlobal_));
        return true;
    case QEvent::MouseButtonRelease:
        if (mouse->button() != Qt::LeftButton || !isPressed_) return false;
        isPressed_ = false;
        isDragging_ = false;
        return false;  // the release still reaches the mouse-up monitors
    default:
        return false;
    }
}

// Sees the widget's events before the widget does. Returning false lets the widget handle them as
// usual; true ends the event here, which happens for a refused close and for presses and moves
// taken by the background drag.
bool QtManagedWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) return false;
    switch (event->type()) {
    case QEvent::Close: {
        // Ignoring the event tells Qt that the close was refused, and true keeps the widget from
        // accepting it after all. willClose is sent only once the close has been allowed.
        if (closeHandler_ && !closeHandler_()) {
            event->ignore();
            return true;
        }
        notify(ManagedWindowEvent::willClose);
        return false;
    }
    case QEvent::Show: {
        readWindowNumber();
        // Before the X window is mapped: a window manager takes a window placed off the screens as
        // parked from its first map on.
        isMarkedParked_ = false;
        markParked(widget_->geometry());
        QPointer<QtManagedWindow> self(this);
        // Runs once control is back in the event loop, when the show has gone through and the
        // native window exists. The window may be gone by then, hence the guarded pointer.
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->widget_) return;
            self->readWindowNumber();
            // A window placed off the screens before it had an X window of its own, or under a new one.
            const QRect placed = self->widget_->geometry();
            self->isMarkedParked_ = false;
            self->markParked(placed);
            // A parked window is checked because the window manager may have pulled it back on
            // mapping.
            if (self->isMarkedParked_) self->verifyGeometry(placed, kFrameRetries);
            self->raiseFloatingWindows();
        });
        // Brings back just the children that went with this window, then empties the list so that
        // a later Show does not repeat it.
        for (const auto& weak : childrenHiddenWithMe_)
            if (auto child = weak.lock()) child->orderFrontRegardless();
        childrenHiddenWithMe_.clear();
        return false;
    }
    case QEvent::Hide: {
        for (const auto& weak : children_) {
            // A child that was already hidden is not noted, so it stays hidden when this window
            // returns.
            if (auto child = weak.lock(); child && child->isVisible()) {
                childrenHiddenWithMe_.push_back(child);
                child->orderOut();
            }
        }
        return false;
    }
    case QEvent::Move: {
        const QPoint position = widget_->pos();
        const QPoint delta = position - lastPosition_;
        // Stored before children and handlers run: if one of them moves this window again, the
        // nested event measures from the new position and the same distance is not applied twice.
        lastPosition_ = position;
        // A Move event without a change of position is not reported.
        if (!delta.isNull()) {
            followMove(delta);
            notify(ManagedWindowEvent::didMove);
        }
        const auto s = screen();
        const QString name = s ? QString::fromStdString(s->localizedName) : QString();
        const std::optional<std::uint32_t> number = s ? s->displayNumber : std::nullopt;
        // Name and number are compared together, as a screen may have no number. Leaving the
        // screens altogether gives an empty name and no number, which counts as a change too.
        if (name != lastScreenName_ || number != lastScreenNumber_) {
            lastScreenName_ = name;
            lastScreenNumber_ = number;
            notify(ManagedWindowEvent::didChangeScreen);
        }
        return false;
    }
    case QEvent::Resize:
        notify(ManagedWindowEvent::didResize);
        return false;
    case QEvent::WindowStateChange: {
        const bool minimized = widget_->isMinimized();
        // This event also comes for maximizing and other state changes, so only a flip of the
        // minimized state is reported.
        if (minimized != wasMinimized_) {
            wasMinimized_ = minimized;
            notify(minimized ? ManagedWindowEvent::didMiniaturize : ManagedWindowEvent::didDeminiaturize);
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return handleMouse(event);
    default:
        return false;
    }
}

}  // namespace qm
