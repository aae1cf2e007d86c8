#include "Platform/X11/X11FramePool.h"

#include <algorithm>

namespace qm::x11 {

X11FramePool::X11FramePool(std::size_t capacity) { state_->capacity = capacity; }

void X11FramePool::setCapacity(std::size_t capacity) {
    std::lock_guard lock(state_->mutex);
    state_->capacity = capacity;
    if (state_->free.size() > capacity) state_->free.erase(state_->free.begin(), state_->free.end() - capacity);
}

X11FramePool::Buffer X11FramePool::take(int width, int height) {
    std::vector<Buffer> spare;  // let go of once the lock is given up
    std::optional<Buffer> reused;
    {
        std::lock_guard lock(state_->mutex);
        auto& free = state_->free;
        std::erase_if(free, [&](const Buffer& b) { return b.image->width != width || b.image->height != height; });
        if (!free.empty()) {
            reused = std::move(free.back());
            free.pop_back();
        }
        fewestSpare_ = takesSinceTrim_ == 0 ? free.size() : std::min(fewestSpare_, free.size());
        if (++takesSinceTrim_ >= kTakesPerTrim) {
            const auto end = free.begin() + std::ptrdiff_t(std::min(fewestSpare_, free.size()));
            std::move(free.begin(), end, std::back_inserter(spare));
            free.erase(free.begin(), end);
            takesSinceTrim_ = 0;
        }
    }
    if (reused) return std::move(*reused);
    return Buffer{std::make_unique<Image>(Image::make(width, height)), std::nullopt};
}

namespace {

// A frame out on loan; its buffer goes back when the last holder lets go. The lock orders the
// holder's last reads before the capture thread's next writes.
template <class State, class Buffer>
struct Loan {
    std::shared_ptr<State> state;
    Buffer buffer;
    ~Loan() {
        std::lock_guard lock(state->mutex);
        if (state->free.size() < state->capacity) state->free.push_back(std::move(buffer));
    }
};

}  // namespace

SharedImage X11FramePool::publish(Buffer buffer, X11Composition composition) {
    buffer.shows = std::move(composition);
    auto loan = std::make_shared<Loan<State, Buffer>>(state_, std::move(buffer));
    const Image* image = loan->buffer.image.get();
    return SharedImage(std::move(loan), image);
}

}  // namespace qm::x11
