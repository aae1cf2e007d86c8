#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Platform/Image.h"
#include "Windows/FrameScaling.h"

namespace qm {

// One worker thread that scales frames to the size they are shown at and lays them over the canvas
// they are shown on, so the main thread only draws opaque images it does not have to scale. The newest request wins: one still waiting when another comes is
// dropped. The result is handed to the callback on the worker thread.
//
// A frame that says where it differs from the frame scaled before it is scaled only there, into a
// second image kept for it, once that image is no longer held by anyone else: the rest of the picture
// is still right. A frame that says nothing, or whose predecessor is not the last one scaled, is
// scaled whole, and so is a frame over another backdrop than the last one's.
class FrameScaler {
  public:
    // source identifies the frame that was scaled; it may be gone by then. changed is the part of
    // the image that differs from the previous result, in its pixels, as the rectangles that were
    // drawn (their bounding box when they are too many to send one by one); scaled is null on failure.
    using Done = std::function<void(std::uint64_t ticket, const Image* source, QImage scaled, QRegion changed)>;

    explicit FrameScaler(Done done);
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;
    // Waits for a scaling under way; a waiting request is dropped.
    ~FrameScaler();

    void submit(std::uint64_t ticket, SharedImage frame, QSize size, FrameBackdrop backdrop = {});
    // The next frame is scaled whole, whatever it says of its predecessor.
    void forget();

  private:
    struct Job {
        std::uint64_t ticket = 0;
        SharedImage frame;
        QSize size;
        FrameBackdrop backdrop;
        // The frame the changes are counted from, and the changes since then; 0: unknown.
        std::uint64_t baseSerial = 0;
        std::vector<PixelRect> changes;
    };
    void run();
    // Draws the job's frame into back_ and makes it front_; where it changed, none when it failed.
    std::optional<QRegion> scale(const Job& job);

    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    bool isForgotten_ = false;
    bool stopping_ = false;

    // Worker thread only. front_ is the last result; back_ the one before it, reused once free.
    QImage front_, back_;
    std::uint64_t frontSerial_ = 0, backSerial_ = 0;
    FrameBackdrop frontBackdrop_, backBackdrop_;
    // Where front_ differs from back_; none when not known.
    std::optional<std::vector<QRect>> frontChanges_;
    std::thread worker_;
};

}  // namespace qm
