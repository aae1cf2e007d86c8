#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Image.h"
#include "Platform/X11/X11Composition.h"

namespace qm::x11 {

// Frame images used over and over, so a frame costs no fresh 8 MB and only its changed parts need
// drawing. A frame handed out never changes: its buffer comes back to the pool only once the last
// holder lets go of it, on whatever thread that happens. Taken from the capture thread only.
// Buffers that sat spare through a whole run of takes are let go: a stall of the frames' receiver
// once needed them, steady capture does not, and each is a whole frame of memory.
class X11FramePool {
public:
    // Spare buffers are counted over this many takes.
    static constexpr std::size_t kTakesPerTrim = 180;

    // Keeps at most `capacity` buffers once they come back.
    explicit X11FramePool(std::size_t capacity);

    struct Buffer {
        std::unique_ptr<Image> image;
        // What the image shows; none for a new buffer or one whose contents are unknown.
        std::optional<X11Composition> shows;
    };
    // A buffer of this size that nobody holds, or a new one.
    Buffer take(int width, int height);
    // Hands the buffer out as a frame that shows `composition`.
    SharedImage publish(Buffer buffer, X11Composition composition);
    void setCapacity(std::size_t capacity);

private:
    struct State {
        std::mutex mutex;
        std::vector<Buffer> free;  // the longest unused first
        std::size_t capacity = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    // The fewest buffers left spare after any take since the last trim.
    std::size_t takesSinceTrim_ = 0;
    std::size_t fewestSpare_ = 0;
};

}  // namespace qm::x11
