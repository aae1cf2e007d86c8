/*
 * Opens a second xcb connection to the display, has Qt's event loop watch its socket, and turns
 * raw button events into two signals. If any setup step fails, the constructor returns before
 * connection_ is set, and every public method then does nothing or answers false. Selecting events
 * in setWatching makes the server send them; readEvents drains them, tracks the held buttons and
 * asks the server what lies under the pointer. Questions to the server are blocking round trips on
 * this same connection.
 */
#include "Platform/Qt/QtOutsidePresses.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>
#include <cstdlib>
#include <set>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace qm {
namespace {

// Replies and events from xcb are malloc'ed for the caller, so they are released with free, not
// delete.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> take(T* reply) {
    return Reply<T>(reply, &std::free);
}

// Wheel steps and horizontal scrolling arrive as buttons 4 to 7.
bool isWheel(std::uint32_t button) { return button >= 4 && button <= 7; }

}  // namespace

struct QtOutsidePresses::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::uint8_t xinputOpcode = 0;
    QSocketNotifier* notifier = nullptr;
    std::set<std::uint32_t> buttons;

    // The notifier watches the connection's descriptor, so it goes before xcb_disconnect closes
    // it. A connection that failed to open must be disconnected too.
    ~Connection() {
        delete notifier;
        if (c) xcb_disconnect(c);
    }
};

QtOutsidePresses::QtOutsidePresses(QObject* parent) : QObject(parent) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto connection = std::make_unique<Connection>();
    int screenNumber = 0;
    connection->c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection->c)) return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection->c, &xcb_input_id);
    if (!extension || !extension->present) return;
    // Raw events reach every client whatever grab is active only from version 2.1; 2.2 is asked for.
    auto version = take(xcb_input_xi_query_version_reply(
        connection->c, xcb_input_xi_query_version(connection->c, 2, 2), nullptr));
    // No reply means the request failed. Version 2.0 is turned away, 2.1 and later pass.
    if (!version || (version->major_version == 2 && version->minor_version < 1)) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->c));
    // Steps to the screen the display string names: for ":0.1" screenNumber is 1, so one step.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return;
    connection->root = screens.data->root;
    connection->xinputOpcode = extension->major_opcode;
    connection->notifier =
        new QSocketNotifier(xcb_get_file_descriptor(connection->c), QSocketNotifier::Read);
    connect(connection->notifier, &QSocketNotifier::activated, this, &QtOutsidePresses::readEvents);
    connection_ = std::move(connection);
}

QtOutsidePresses::~QtOutsidePresses() = default;

bool QtOutsidePresses::isAvailable() const { return connection_ != nullptr; }

void QtOutsidePresses::setWatching(bool watching) {
    // A repeated call changes nothing, so it can't clear the buttons held during a watch.
    if (!connection_ || watching == watching_) return;
    watching_ = watching;
    // A button already down when watching starts is not in the set, so its release emits nothing.
    connection_->buttons.clear();
    // The request carries the mask bits directly after the header, so both sit in one struct;
    // mask_len counts 4-byte words. Zero bits end the selection.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = watching ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE : 0;
    xcb_input_xi_select_events(connection_->c, connection_->root, 1, &mask.head);
    // No reply is awaited here, so without the flush the request could stay in xcb's output
    // buffer.
    xcb_flush(connection_->c);
}

bool QtOutsidePresses::isAnyButtonDown() const {
    if (!connection_) return false;
    auto pointer = take(xcb_query_pointer_reply(connection_->c, xcb_query_pointer(connection_->c, connection_->root),
                                                nullptr));
    constexpr std::uint16_t buttons =
        XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;
    return pointer && (pointer->mask & buttons) != 0;
}

bool QtOutsidePresses::isPointerOverOurWindow() const {
    // The deepest window under the pointer, in the server's stacking order: a window manager's frame
    // around one of ours is not ours, the client window inside it is.
    xcb_window_t window = connection_->root;
    // Each query names the child of window that holds the pointer, so the walk goes down one level
    // at a time until there is none. The bound keeps it finite while windows change.
    for (int depth = 0; depth < 32; ++depth) {
        auto pointer = take(xcb_query_pointer_reply(connection_->c, xcb_query_pointer(connection_->c, window), nullptr));
        if (!pointer || !pointer->same_screen || pointer->child == XCB_NONE) break;
        window = pointer->child;
    }
    if (window == connection_->root) return false;
    for (const QWindow* ours : QGuiApplication::allWindows()) {
        // winId() would create a native window for a QWindow that has none, hence the handle()
        // check first.
        if (ours->handle() && ours->winId() == window) return true;
    }
    return false;
}

void QtOutsidePresses::readEvents() {
    // Runs until the queue is empty: the round trips below can pull further events off the socket
    // into xcb's queue, where the notifier doesn't see them.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->c)) {
        const auto owned = take(event);
        // The top bit only marks events sent by another client, so it is masked off.
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC) continue;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != connection_->xinputOpcode) continue;
        const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        // Checked for each event, so those still queued after setWatching(false) are dropped.
        if (!watching_ || isWheel(raw->detail)) continue;
        if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
            connection_->buttons.insert(raw->detail);
            if (!isPointerOverOurWindow()) emit pressedOutside();
        } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_RELEASE) {
            // Presses inside our windows count here too. With buttons 1 and 3 down, releasing 1
            // leaves {3} and emits nothing; releasing 3 empties the set and emits.
            if (connection_->buttons.erase(raw->detail) > 0 && connection_->buttons.empty()) emit released();
        }
    }
}

}  // namespace qm
