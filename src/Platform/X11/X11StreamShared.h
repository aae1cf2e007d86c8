#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/CaptureStream.h"

namespace qm::x11 {

// What the stream (main thread), its capture thread and its sample queue share. One recursive
// lock guards it all, and every hand-over to the stream's output or delegate happens under it, so
// once the stream stops nothing more is handed over, not even a frame already queued.
struct X11StreamShared {
    X11StreamShared(ContentFilter f, StreamConfiguration c) : filter(std::move(f)), configuration(std::move(c)) {}

    struct Output {
        std::weak_ptr<StreamOutput> output;
        std::shared_ptr<SerialQueue> queue;
    };

    std::recursive_mutex mutex;
    ContentFilter filter;
    StreamConfiguration configuration;
    // Bumped by every update; frames made under older settings are dropped, not delivered.
    std::uint64_t generation = 0;
    std::vector<Output> outputs;
    CaptureStream* stream = nullptr;  // cleared when the stream goes
    std::weak_ptr<StreamDelegate> delegate;
    bool isDelivering = false;
    bool isStopRequested = false;
    int framesInFlight = 0;
    // Stop completions wait here until the capture thread has let go of the display.
    std::vector<StatusHandler> stopCompletions;
    bool hasEnded = false;
};

}  // namespace qm::x11
