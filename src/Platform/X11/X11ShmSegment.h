#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <xcb/shm.h>

#include "Platform/X11/X11Connection.h"

namespace qm::x11 {

// A System V shared-memory segment attached to the X server, which writes images into it.
class X11ShmSegment {
public:
    // Null when the segment cannot be made or the server cannot attach it.
    static std::unique_ptr<X11ShmSegment> create(const X11Connection& connection, std::size_t size);
    ~X11ShmSegment();
    X11ShmSegment(const X11ShmSegment&) = delete;
    X11ShmSegment& operator=(const X11ShmSegment&) = delete;

    xcb_shm_seg_t id() const { return seg_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    X11ShmSegment(xcb_connection_t* c, xcb_shm_seg_t seg, std::uint8_t* data, std::size_t size)
        : c_(c), seg_(seg), data_(data), size_(size) {}

    xcb_connection_t* c_;
    xcb_shm_seg_t seg_;
    std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace qm::x11
