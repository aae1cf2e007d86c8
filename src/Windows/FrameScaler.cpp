#include "Windows/FrameScaler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <QRegion>

#include "Windows/FrameScaling.h"

namespace qm {

namespace {

// The target pixels that changed source pixels reach through the bilinear filter.
std::vector<QRect> targetAreas(const std::vector<PixelRect>& changes, QSize source, QSize target) {
    const double sx = double(target.width()) / source.width(), sy = double(target.height()) / source.height();
    const int marginX = 1 + int(std::ceil(sx)), marginY = 1 + int(std::ceil(sy));
    std::vector<QRect> areas;
    for (const PixelRect& c : changes) {
        const int left = std::max(0, int(std::floor(c.x * sx)) - marginX);
        const int top = std::max(0, int(std::floor(c.y * sy)) - marginY);
        const int right = std::min(target.width(), int(std::ceil((c.x + c.width) * sx)) + marginX);
        const int bottom = std::min(target.height(), int(std::ceil((c.y + c.height) * sy)) + marginY);
        if (right > left && bottom > top) areas.emplace_back(left, top, right - left, bottom - top);
    }
    return areas;
}

// Each rectangle sent costs a paint and a put to the X server of its own: past this many, their
// bounding box goes instead.
constexpr int kMaxSentRects = 12;

QRegion sentRegion(const std::vector<QRect>& areas) {
    QRegion region;
    for (const QRect& a : areas) region += a;
    if (region.rectCount() > kMaxSentRects) return region.boundingRect();
    return region;
}

}  // namespace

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

void FrameScaler::submit(std::uint64_t ticket, SharedImage frame, QSize size, FrameBackdrop backdrop) {
    {
        std::lock_guard lock(mutex_);
        Job job{ticket, frame, size, std::move(backdrop), frame->previousSerial, frame->changedSincePrevious};
        if (pending_) {
            // The waiting request is dropped: its changes count towards this one when this frame follows it.
            const bool follows = frame->previousSerial != 0 && frame->previousSerial == pending_->frame->serial &&
                                 pending_->size == size;
            job.baseSerial = follows ? pending_->baseSerial : 0;
            if (follows) job.changes.insert(job.changes.end(), pending_->changes.begin(), pending_->changes.end());
        }
        pending_ = std::move(job);
    }
    wake_.notify_one();
}

void FrameScaler::forget() {
    std::lock_guard lock(mutex_);
    isForgotten_ = true;
    if (pending_) pending_->baseSerial = 0;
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
            if (std::exchange(isForgotten_, false)) {
                frontSerial_ = backSerial_ = 0;
                frontChanges_.reset();
                job.baseSerial = 0;
            }
        }
        std::optional<QRegion> changed = scale(job);
        const Image* source = job.frame.get();
        job.frame.reset();
        done_(job.ticket, source, changed ? front_ : QImage(), changed ? std::move(*changed) : QRegion());
    }
}

std::optional<QRegion> FrameScaler::scale(const Job& job) {
    const Image& image = *job.frame;
    const QSize size = job.size;
    if (size.isEmpty() || image.width <= 0 || image.height <= 0) return std::nullopt;
    const bool chained =
        job.baseSerial != 0 && job.baseSerial == frontSerial_ && front_.size() == size && job.backdrop == frontBackdrop_;
    // back_ may be drawn into only once nobody else holds it; the fence orders the last holder's
    // reads, which its release of the image published, before the writes below.
    bool isBackFree = !back_.isNull() && back_.size() == size && back_.isDetached();
    if (isBackFree) std::atomic_thread_fence(std::memory_order_acquire);
    if (!isBackFree) {
        // Laid over the canvas the result is opaque; as RGB32 the view that claims an opaque paint can
        // never leave a half-transparent pixel over stale content.
        back_ = QImage(size, QImage::Format_RGB32);
        if (back_.isNull()) return std::nullopt;
        backSerial_ = 0;
    }

    std::optional<std::vector<QRect>> changes;
    bool drawn = false;
    if (chained) {
        changes = targetAreas(job.changes, QSize(image.width, image.height), size);
        if (isBackFree && backSerial_ != 0 && frontChanges_ && backBackdrop_ == job.backdrop) {
            // back_ shows the frame before front_'s: what changed since then, and since front_, each
            // pixel drawn once.
            QRegion region;
            for (const QRect& r : *frontChanges_) region += r;
            for (const QRect& r : *changes) region += r;
            const std::vector<QRect> areas(region.begin(), region.end());
            drawn = composeFrameInto(image, back_, job.backdrop, &areas);
        } else {
            std::memcpy(back_.bits(), front_.constBits(), std::size_t(front_.sizeInBytes()));
            drawn = composeFrameInto(image, back_, job.backdrop, &*changes);
        }
    } else {
        drawn = composeFrameInto(image, back_, job.backdrop);
    }
    if (!drawn) {
        back_ = QImage();
        backSerial_ = 0;
        return std::nullopt;
    }
    std::swap(front_, back_);
    backSerial_ = frontSerial_;
    frontSerial_ = image.serial;
    backBackdrop_ = std::exchange(frontBackdrop_, job.backdrop);
    frontChanges_ = changes;
    if (!changes) return QRegion(QRect(QPoint(0, 0), size));
    return sentRegion(*changes);  // empty when the picture is the same
}

}  // namespace qm
