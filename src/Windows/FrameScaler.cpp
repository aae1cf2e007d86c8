#include "Windows/FrameScaler.h"

#include "Windows/FrameScaling.h"

namespace qm {

FrameScaler::FrameScaler(Done done) : done_(std::move(done)), worker_([this] { run(); }) {}

FrameScaler::~FrameScaler() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    worker_.join();
}

void FrameScaler::submit(std::uint64_t ticket, SharedImage frame, QSize size) {
    {
        std::lock_guard lock(mutex_);
        pending_ = Job{ticket, std::move(frame), size};
    }
    wake_.notify_one();
}

void FrameScaler::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_; });
            if (stopping_) return;
            job = std::move(*pending_);
            pending_.reset();
        }
        const Image& image = *job.frame;
        QImage scaled = scaleFrame(image, QRectF(0, 0, image.width, image.height), job.size);
        // Screen frames are opaque (the capture composites onto the canvas); as RGB32 the view that
        // claims an opaque paint can never leave a half-transparent pixel over stale content.
        scaled.reinterpretAsFormat(QImage::Format_RGB32);
        const Image* source = job.frame.get();
        job.frame.reset();
        done_(job.ticket, source, std::move(scaled));
    }
}

}  // namespace qm
