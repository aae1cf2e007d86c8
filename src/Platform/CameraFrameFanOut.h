#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/CameraCaptureService.h"

namespace qm {

// Hands each camera frame to every sink: the same shared image for all, no copy per sink.
// Thread-safe; once a sink's subscription has ended, that sink is not called again, and cancel waits
// for a delivery to it that is under way.
class CameraFrameFanOut {
public:
    CameraFrameFanOut() : state_(std::make_shared<State>()) {}

    [[nodiscard]] Subscription add(CameraFrameSink sink) {
        std::lock_guard lock(state_->mutex);
        const auto key = state_->nextKey++;
        state_->sinks.emplace(key, std::make_shared<CameraFrameSink>(std::move(sink)));
        return Subscription([weak = std::weak_ptr<State>(state_), key] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                state->sinks.erase(key);
            }
        });
    }

    void deliver(const SharedImage& frame) const {
        std::lock_guard lock(state_->mutex);
        for (const auto& [key, sink] : state_->sinks) (*sink)(frame);
    }

    std::size_t sinkCount() const {
        std::lock_guard lock(state_->mutex);
        return state_->sinks.size();
    }

private:
    struct State {
        // Recursive so a sink may end its own subscription while it is being called.
        mutable std::recursive_mutex mutex;
        std::uint64_t nextKey = 0;
        std::map<std::uint64_t, std::shared_ptr<CameraFrameSink>> sinks;
    };
    std::shared_ptr<State> state_;
};

}  // namespace qm
