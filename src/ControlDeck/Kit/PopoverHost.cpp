/*
 * Shows one popover window at a time next to an anchor widget and decides which events dismiss it.
 * open() builds the window, installs event filters on the content, the control window, the anchor
 * and the whole application, and starts watching for presses outside; close() undoes this and then
 * emits dismissed(). A set key_ means a popover is open, and the event handlers do nothing without
 * it. Presses outside the application only set a pending flag, which outsideReleased() settles
 * when the buttons go up.
 */
#include "ControlDeck/Kit/PopoverHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

#include "Platform/Qt/QtOutsidePresses.h"

namespace qm {
namespace {

constexpr const char* kKeepsPopoverProperty = "qmKeepsPopover";

}  // namespace

PopoverHost::PopoverHost(QWidget* owner) : QObject(owner), owner_(owner) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &PopoverHost::applicationStateChanged);
}

// Does not go through close(), so no dismissed() is emitted during destruction.
PopoverHost::~PopoverHost() {
    if (isFiltering_) qApp->removeEventFilter(this);
    if (window_) window_->deleteLater();
}

void PopoverHost::markKeepsPopover(QWidget* widget) { widget->setProperty(kKeepsPopoverProperty, true); }

void PopoverHost::open(int key, QWidget* anchor, PopoverSize size, const std::function<QWidget*()>& makeContent) {
    if (key_ == key && window_) return;
    // Emits dismissed() for the old key before the new one is stored: opening 2 over 1 reports 1
    // first. With a null anchor the old popover is still closed and nothing replaces it.
    close();
    if (!owner_ || !anchor) return;
    controlWindow_ = owner_->window();
    anchor_ = anchor;
    key_ = key;
    window_ = new PopoverWindow(controlWindow_, makeContent(), size);
    applyLevel();
    window_->content()->installEventFilter(this);
    controlWindow_->installEventFilter(this);
    anchor_->installEventFilter(this);
    // close() disconnects this again, so reusing an anchor does not pile up connections. When the
    // anchor itself is destroyed, the QPointer is already null and close() skips it.
    connect(anchor_, &QObject::destroyed, this, &PopoverHost::close, Qt::UniqueConnection);
    if (!isFiltering_) {
        // Filtering the application is what lets a press in any of its windows reach
        // eventFilter().
        qApp->installEventFilter(this);
        isFiltering_ = true;
    }
    watchOutside(true);
    reposition();
    window_->show();
    // Shown windows may be placed again by the window manager; place once more on the real frame.
    reposition();
    focusFirstTextField();
}

void PopoverHost::focusFirstTextField() {
    // A tool window shown does not take the keyboard; one with a text field asks for it, so that
    // typing reaches the field at once.
    QWidget* content = window_->content();
    // The focus chain is a ring that can run through widgets outside the content, hence the stop
    // at content and the isAncestorOf() test. Without a usable field the window is not activated
    // here.
    for (QWidget* w = content->nextInFocusChain(); w && w != content; w = w->nextInFocusChain()) {
        auto* field = qobject_cast<QLineEdit*>(w);
        if (!field || !field->isVisibleTo(window_) || !field->isEnabled() || !content->isAncestorOf(field)) continue;
        window_->activateWindow();
        field->setFocus(Qt::PopupFocusReason);
        return;
    }
}

void PopoverHost::close() {
    if (!key_) return;
    const int key = *key_;
    // Cleared before anything is torn down, so a call that comes back here while the window hides
    // returns at once.
    key_.reset();
    if (window_) {
        window_->hide();
        // Deferred, because close() may be running inside an event or signal of the content.
        window_->deleteLater();
        window_ = nullptr;
    }
    if (controlWindow_) controlWindow_->removeEventFilter(this);
    if (anchor_) {
        anchor_->removeEventFilter(this);
        disconnect(anchor_, &QObject::destroyed, this, &PopoverHost::close);
    }
    anchor_ = nullptr;
    if (isFiltering_) {
        qApp->removeEventFilter(this);
        isFiltering_ = false;
    }
    watchOutside(false);
    // Last, when all state is reset, so a handler can open another popover without this call
    // tearing it down.
    emit dismissed(key);
}

void PopoverHost::reposition() {
    if (!window_ || !anchor_) return;
    window_->place(QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()));
}

void PopoverHost::resize(PopoverSize size) {
    if (!window_) return;
    const PopoverSize& current = window_->popoverSize();
    if (current.width == size.width && current.height == size.height && current.padding == size.padding) return;
    window_->setPopoverSize(size);
    reposition();
}

// Copies the control window's stay-on-top flag. Once a native window exists the flag is set on it
// directly, since QWidget::setWindowFlag() would hide a visible popover.
void PopoverHost::applyLevel() {
    if (!window_ || !controlWindow_) return;
    const QWindow* control = controlWindow_->windowHandle();
    const bool onTop = control && control->flags().testFlag(Qt::WindowStaysOnTopHint);
    if (QWindow* handle = window_->windowHandle()) {
        if (handle->flags().testFlag(Qt::WindowStaysOnTopHint) != onTop) handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
    } else {
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    }
}

void PopoverHost::watchOutside(bool watching) {
    // Reset on start and on stop, so a press left over from one popover cannot close the next.
    isOutsidePressPending_ = false;
    hasDragEntered_ = false;
    if (watching && !outsidePresses_) {
        outsidePresses_ = new QtOutsidePresses(this);
        connect(outsidePresses_, &QtOutsidePresses::pressedOutside, this, [this] {
            isOutsidePressPending_ = true;
            // Only a drag that enters after this press may keep the popover open.
            hasDragEntered_ = false;
        });
        connect(outsidePresses_, &QtOutsidePresses::released, this, &PopoverHost::outsideReleased);
    }
    if (outsidePresses_) outsidePresses_->setWatching(watching);
}

// A press on the desktop followed by a release closes the popover. If a file is dragged from there
// into the popover before the release, DragEnter has set hasDragEntered_ and it stays.
void PopoverHost::outsideReleased() {
    if (!isOutsidePressPending_) return;
    isOutsidePressPending_ = false;
    // A press in a file dialog of another toolkit is outside every Qt window, yet ours.
    if (!hasDragEntered_ && !QGuiApplication::modalWindow()) close();
}

void PopoverHost::applicationStateChanged(Qt::ApplicationState state) {
    if (!key_ || state == Qt::ApplicationActive) return;
    // A file dialog may be another toolkit's window: the popover that opened it stays.
    if (QGuiApplication::modalWindow()) return;
    // A button still down may be the start of a drag into the popover, so the decision waits for
    // the release. A switch made without the mouse closes at once.
    if (outsidePresses_ && outsidePresses_->isAnyButtonDown()) {
        isOutsidePressPending_ = true;
        return;
    }
    close();
}

bool PopoverHost::isInsidePopover(QWidget* widget) const {
    // Walk up across windows: a dialog or list opened from the content has it as an ancestor.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == window_) return true;
    }
    // Popup windows such as menus and combo lists count as inside whatever their parent is.
    const QWidget* top = widget->window();
    return top->windowType() == Qt::Popup;
}

bool PopoverHost::keepsPopover(QWidget* widget) const {
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        // The nearest marked ancestor decides. If it is disabled, its own action will not run, so
        // the press dismisses the popover.
        if (w->property(kKeepsPopoverProperty).toBool()) return w->isEnabled();
    }
    return false;
}

bool PopoverHost::isOurWindow(QWidget* window) const {
    return window == controlWindow_ || window == window_;
}

bool PopoverHost::eventFilter(QObject* watched, QEvent* event) {
    if (!key_) return false;
    const QEvent::Type type = event->type();
    // A changed layout can change the content's size, so the window is placed again.
    if (window_ && watched == window_->content() && type == QEvent::LayoutRequest) {
        reposition();
        return false;
    }
    if (watched == controlWindow_ || watched == anchor_) {
        if (type == QEvent::Move || type == QEvent::Resize) {
            reposition();
            applyLevel();
            return false;
        }
        if (type == QEvent::Hide) {
            close();
            return false;
        }
    }
    // The application filter also sees events sent to QWindow objects, for which the cast below
    // would be invalid.
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        if (isInsidePopover(widget) || keepsPopover(widget)) return false;
        close();
        // The press is passed on, so the click that dismisses the popover still acts on what it
        // hit.
        return false;
    }
    if (type == QEvent::DragEnter && isInsidePopover(widget)) {
        hasDragEntered_ = true;
        return false;
    }
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // In another window, such as a dialog opened from the popover, Escape is left to that
        // window. Here it is consumed, so that it does nothing further.
        if (!isOurWindow(widget->window())) return false;
        close();
        return true;
    }
    return false;
}

}  // namespace qm
