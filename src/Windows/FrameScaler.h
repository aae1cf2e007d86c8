#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <QImage>
#include <QSize>

#include "Platform/Image.h"

namespace qm {

// One worker thread that scales frames to the size they are shown at, so the main thread only draws
// images it does not have to scale. The newest request wins: one still waiting when another comes is
// dropped. The result is handed to the callback on the worker thread.
class FrameScaler {
  public:
    // source identifies the frame that was scaled; it may be gone by then.
    using Done = std::function<void(std::uint64_t ticket, const Image* source, QImage scaled)>;

    explicit FrameScaler(Done done);
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;
    // Waits for a scaling under way; a waiting request is dropped.
    ~FrameScaler();

    void submit(std::uint64_t ticket, SharedImage frame, QSize size);

  private:
    struct Job {
        std::uint64_t ticket = 0;
        SharedImage frame;
        QSize size;
    };
    void run();

    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace qm
