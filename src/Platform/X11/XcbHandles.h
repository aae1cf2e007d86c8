#pragma once

#include <cstdlib>
#include <memory>
#include <utility>

#include <xcb/xcb.h>

namespace qm::x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Every xcb reply and error is malloc'd by libxcb and owned by us.
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;
using XcbError = std::unique_ptr<xcb_generic_error_t, FreeDeleter>;
using XcbEvent = std::unique_ptr<xcb_generic_event_t, FreeDeleter>;

// Waits for a reply; a vanished window or any other error gives a null reply, never a dead process.
template <class Reply, class Fn, class Cookie>
XcbReply<Reply> reply(xcb_connection_t* c, Fn fn, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<Reply> r(fn(c, cookie, &error));
    std::free(error);
    return r;
}

// True when a checked request succeeded.
inline bool succeeded(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    XcbError error(xcb_request_check(c, cookie));
    return !error;
}

// An X resource freed with the given request when the owner goes.
template <class Free>
class XcbResource {
public:
    XcbResource() = default;
    XcbResource(xcb_connection_t* c, std::uint32_t id) : c_(c), id_(id) {}
    XcbResource(XcbResource&& o) noexcept : c_(o.c_), id_(std::exchange(o.id_, 0)) {}
    XcbResource& operator=(XcbResource&& o) noexcept {
        if (this != &o) {
            reset();
            c_ = o.c_;
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    XcbResource(const XcbResource&) = delete;
    XcbResource& operator=(const XcbResource&) = delete;
    ~XcbResource() { reset(); }

    std::uint32_t get() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    // Gives up the id without freeing it, for resources the server already freed.
    std::uint32_t release() { return std::exchange(id_, 0); }
    void reset() {
        if (id_ != 0 && c_) Free{}(c_, id_);
        id_ = 0;
    }

private:
    xcb_connection_t* c_ = nullptr;
    std::uint32_t id_ = 0;
};

struct FreePixmap {
    void operator()(xcb_connection_t* c, std::uint32_t id) const { xcb_free_pixmap(c, id); }
};
struct DestroyWindow {
    void operator()(xcb_connection_t* c, std::uint32_t id) const { xcb_destroy_window(c, id); }
};
struct FreeGc {
    void operator()(xcb_connection_t* c, std::uint32_t id) const { xcb_free_gc(c, id); }
};

using XcbPixmap = XcbResource<FreePixmap>;
using XcbWindow = XcbResource<DestroyWindow>;
using XcbGc = XcbResource<FreeGc>;

}  // namespace qm::x11
