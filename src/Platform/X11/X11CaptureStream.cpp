/*
 * Turns the calls of a capture stream into work for one capture thread, with a mutex-guarded
 * shared state between the two sides. Starting creates a session and runs it on that thread;
 * settings updates are written under the lock and followed by a wake so the thread notices them. A
 * stop during a run is answered by the thread once the run has ended. Completions are posted to
 * the run loop instead of being called directly.
 */
#include "Platform/X11/X11CaptureStream.h"

#include <cmath>

#include "Platform/X11/X11CaptureSession.h"

namespace qm {

using x11::X11CaptureSession;

Status validateStreamConfiguration(const StreamConfiguration& configuration) {
    if (configuration.pixelFormat != kPixelFormatBGRA) return Error{"The stream supports only BGRA frames."};
    // 16384 is the largest image the X server makes; it also keeps sizes well inside int.
    if (configuration.width < 1 || configuration.height < 1 || configuration.width > 16384 ||
        configuration.height > 16384) {
        return Error{"The stream's frame size is not valid."};
    }
    if (configuration.sourceRect) {
        const Rect r = configuration.sourceRect->standardized();
        // The finite checks are needed besides the sign checks: a NaN width compares false with
        // `<= 0` and would otherwise pass.
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
            r.width <= 0 || r.height <= 0) {
            return Error{"The stream's source rectangle is not valid."};
        }
    }
    return Status();
}

X11CaptureStream::X11CaptureStream(RunLoop& loop, std::string displayName, ContentFilter filter,
                                   StreamConfiguration configuration, std::weak_ptr<StreamDelegate> delegate)
    : loop_(loop),
      displayName_(std::move(displayName)),
      shared_(std::make_shared<x11::X11StreamShared>(std::move(filter), std::move(configuration))) {
    shared_->stream = this;
    shared_->delegate = std::move(delegate);
}

// The lock must be released before the join, because the capture thread takes the same mutex on
// its way out. Clearing `stream` under the lock keeps a late failure from reaching the delegate
// with a dead stream.
X11CaptureStream::~X11CaptureStream() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stream = nullptr;
        shared_->isDelivering = false;
        shared_->isStopRequested = true;
    }
    endSession();
}

// The wake comes first so that the join does not sit out a wait in the session. A stream that was
// never started has neither a session nor a joinable thread, and this does nothing.
void X11CaptureStream::endSession() {
    if (session_) session_->wake();
    if (thread_.joinable()) thread_.join();
    session_.reset();
}

void X11CaptureStream::complete(StatusHandler completion, Status status) {
    if (!completion) return;
    loop_.post([completion = std::move(completion), status = std::move(status)] { completion(status); });
}

Status X11CaptureStream::addStreamOutput(std::weak_ptr<StreamOutput> output, StreamOutputType type,
                                         std::shared_ptr<SerialQueue> sampleHandlerQueue) {
    if (type != StreamOutputType::screen) return Error{"This stream delivers screen frames only."};
    if (!sampleHandlerQueue) return Error{"A stream output needs a sample queue."};
    std::lock_guard lock(shared_->mutex);
    shared_->outputs.push_back({std::move(output), std::move(sampleHandlerQueue)});
    return Status();
}

void X11CaptureStream::startCapture(StatusHandler completion) {
    // Stopping leaves `session_` set, so a stream that has run cannot be started again.
    if (session_) return complete(std::move(completion), Error{"The stream was already started."});
    {
        std::lock_guard lock(shared_->mutex);
        // The constructor stores its configuration unchecked, so it is checked here. A refusal
        // leaves `session_` empty, and a start after a valid update can still succeed.
        if (auto valid = validateStreamConfiguration(shared_->configuration); !valid) {
            return complete(std::move(completion), valid);
        }
    }
    session_ = std::make_shared<X11CaptureSession>(displayName_, shared_);
    RunLoop* loop = &loop_;
    auto shared = shared_;
    // Runs on the capture thread. A stop requested during set-up keeps delivery off, though the
    // start completion still gets the set-up's own status.
    auto started = [shared, loop, completion = std::move(completion)](Status status) {
        {
            std::lock_guard lock(shared->mutex);
            if (status && !shared->isStopRequested) shared->isDelivering = true;
        }
        if (completion) loop->postFromAnyThread([completion, status] { completion(status); });
    };
    auto failed = [shared](const Error& error) {
        std::lock_guard lock(shared->mutex);
        // After a stop or an earlier failure the delegate hears nothing more.
        if (!shared->isDelivering) return;
        shared->isDelivering = false;
        auto delegate = shared->delegate.lock();
        if (delegate && shared->stream) delegate->didStopWithError(*shared->stream, error);
    };
    thread_ = std::thread([session = session_, shared, loop, started, failed] {
        session->run(started, failed);
        std::vector<StatusHandler> stops;
        {
            // Setting the flag and taking the list under one lock means no stop is lost: its
            // completion is either already in the list or `stopCapture` sees `hasEnded` and
            // answers it itself.
            std::lock_guard lock(shared->mutex);
            shared->hasEnded = true;
            stops.swap(shared->stopCompletions);
        }
        for (auto& stop : stops) loop->postFromAnyThread([stop] { stop(Status()); });
    });
}

void X11CaptureStream::stopCapture(StatusHandler completion) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->isDelivering = false;
        shared_->isStopRequested = true;
        if (session_ && !shared_->hasEnded) {
            if (completion) shared_->stopCompletions.push_back(std::move(completion));
            session_->wake();
            return;
        }
    }
    complete(std::move(completion), Status());
}

void X11CaptureStream::updateConfiguration(StreamConfiguration configuration, StatusHandler completion) {
    if (auto valid = validateStreamConfiguration(configuration); !valid) {
        return complete(std::move(completion), valid);
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->configuration = std::move(configuration);
        // Raised under the same lock as the settings, so a reader holding the lock sees both
        // together. Success means the settings were stored, not that a frame already uses them.
        ++shared_->generation;
    }
    if (session_) session_->wake();
    complete(std::move(completion), Status());
}

void X11CaptureStream::updateContentFilter(ContentFilter filter, StatusHandler completion) {
    if (!filter.display()) return complete(std::move(completion), Error{"A content filter needs a display."});
    {
        std::lock_guard lock(shared_->mutex);
        shared_->filter = std::move(filter);
        ++shared_->generation;
    }
    if (session_) session_->wake();
    complete(std::move(completion), Status());
}

}  // namespace qm
