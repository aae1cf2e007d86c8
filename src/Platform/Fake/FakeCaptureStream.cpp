/*
 * Plays a capture stream whose pictures are composited from the fake desktop. Start, stop and
 * update calls are logged, take a scripted outcome and finish in a job on the run loop. While the
 * stream runs, tick() and deliverFrame() queue buffers on the queue of each screen output. A gate
 * shared with those queued jobs opens when a start succeeds and closes on a completed stop or a
 * failure, and it decides whether a buffer still reaches its receiver.
 */
#include "Platform/Fake/FakeCaptureStream.h"

#include "Platform/Compositor.h"

namespace qm {

FakeCaptureStream::FakeCaptureStream(RunLoop& loop, std::shared_ptr<FakeDesktop> desktop,
                                     std::shared_ptr<FakeCaptureCalls> calls, int index, ContentFilter filter,
                                     StreamConfiguration configuration, std::weak_ptr<StreamDelegate> delegate)
    : loop_(&loop),
      desktop_(std::move(desktop)),
      calls_(std::move(calls)),
      index_(index),
      filter_(std::move(filter)),
      configuration_(std::move(configuration)),
      delegate_(std::move(delegate)) {}

FakeCallRecord FakeCaptureStream::record(FakeCaptureCall call) const {
    FakeCallRecord r;
    r.call = call;
    r.streamIndex = index_;
    return r;
}

void FakeCaptureStream::later(Milliseconds delay, std::function<void()> fn) {
    if (delay.count() > 0)
        loop_->postAfter(delay, std::move(fn));
    else
        loop_->post(std::move(fn));
}

void FakeCaptureStream::closeGate() {
    // Receivers are called with this mutex held, so closing waits for a delivery in progress on
    // another thread and lets no later one through. It must not be reached from inside a
    // receiver's callback, which already holds the mutex.
    std::lock_guard lock(gate_->mutex);
    gate_->isOpen = false;
}

Status FakeCaptureStream::addStreamOutput(std::weak_ptr<StreamOutput> output, StreamOutputType type,
                                          std::shared_ptr<SerialQueue> sampleHandlerQueue) {
    FakeCallRecord r = record(FakeCaptureCall::addStreamOutput);
    if (sampleHandlerQueue) r.queueLabel = sampleHandlerQueue->label();
    calls_->record(std::move(r));
    const FakeCallOutcome outcome = calls_->take(FakeCaptureCall::addStreamOutput);
    if (outcome.error) return *outcome.error;
    // Refusing a null queue here lets deliver() use o.queue without a test.
    if (!sampleHandlerQueue) return Error{"A stream output needs a sample handler queue."};
    outputs_.push_back({std::move(output), type, std::move(sampleHandlerQueue)});
    return {};
}

void FakeCaptureStream::startCapture(StatusHandler completion) {
    calls_->record(record(FakeCaptureCall::startCapture));
    const FakeCallOutcome outcome = calls_->take(FakeCaptureCall::startCapture);
    // Decided at the call, so a second start made while the first is pending is refused and the
    // first goes on. A stopped or failed stream is not idle either and cannot be started again.
    const bool canStart = state_ == State::idle;
    if (canStart) state_ = State::starting;
    later(outcome.latency, [self = shared_from_this(), outcome, canStart, completion = std::move(completion)] {
        if (!canStart) return completion(Error{"The stream has already been started."});
        // A failure or a stop may have come during the latency. failWithError() sets failure_
        // together with this state, so there is an error to read.
        if (self->state_ == State::failed) return completion(*self->failure_);
        if (self->state_ != State::starting) return completion(Error{"The stream was stopped while starting."});
        if (outcome.error) {
            // Back to idle, so the start can be tried again with the next outcome.
            self->state_ = State::idle;
            return completion(*outcome.error);
        }
        self->state_ = State::running;
        {
            // The lock ends with this block, before the completion runs, so the completion may
            // call something that locks the gate itself, such as failWithError().
            std::lock_guard lock(self->gate_->mutex);
            self->gate_->isOpen = true;
        }
        completion({});
    });
}

void FakeCaptureStream::stopCapture(StatusHandler completion) {
    calls_->record(record(FakeCaptureCall::stopCapture));
    const FakeCallOutcome outcome = calls_->take(FakeCaptureCall::stopCapture);
    // New buffers cease at the call, because deliver() needs the running state, while those
    // already queued still pass until the gate closes on completion. The earlier state is kept for
    // a stop that fails: running becomes stopping, then running again.
    const State before = state_;
    if (state_ == State::starting || state_ == State::running) state_ = State::stopping;
    later(outcome.latency, [self = shared_from_this(), outcome, before, completion = std::move(completion)] {
        if (outcome.error) {
            // A stream that failed in the meantime stays failed.
            if (self->state_ == State::stopping) self->state_ = before;
            return completion(*outcome.error);
        }
        self->closeGate();
        // Set for a failed stream too, so a failure notice still waiting on the loop is dropped
        // once the stop has completed.
        self->isStopCompleted_ = true;
        if (self->state_ != State::failed) self->state_ = State::stopped;
        completion({});
    });
}

void FakeCaptureStream::updateConfiguration(StreamConfiguration configuration, StatusHandler completion) {
    FakeCallRecord r = record(FakeCaptureCall::updateConfiguration);
    r.configuration = configuration;
    calls_->record(std::move(r));
    const FakeCallOutcome outcome = calls_->take(FakeCaptureCall::updateConfiguration);
    later(outcome.latency, [self = shared_from_this(), outcome, configuration = std::move(configuration),
                            completion = std::move(completion)]() mutable {
        if (outcome.error) return completion(*outcome.error);
        self->configuration_ = std::move(configuration);
        // Without this, tick() would find the desktop unchanged and send an idle buffer, and the
        // new configuration would not show until the desktop changed.
        self->lastRevision_.reset();
        completion({});
    });
}

void FakeCaptureStream::updateContentFilter(ContentFilter filter, StatusHandler completion) {
    FakeCallRecord r = record(FakeCaptureCall::updateContentFilter);
    r.filter = filter;
    calls_->record(std::move(r));
    const FakeCallOutcome outcome = calls_->take(FakeCaptureCall::updateContentFilter);
    later(outcome.latency, [self = shared_from_this(), outcome, filter = std::move(filter),
                            completion = std::move(completion)]() mutable {
        if (outcome.error) return completion(*outcome.error);
        self->filter_ = std::move(filter);
        // The new filter can change the picture while the desktop's revision stays the same.
        self->lastRevision_.reset();
        completion({});
    });
}

Image FakeCaptureStream::render() const {
    const CaptureDisplay* display = filter_.display() ? desktop_->display(filter_.display()->displayID) : nullptr;
    // A size of 0 or less takes the display's: width 0 on a display 1920 wide gives 1920, and with
    // no display it becomes 0.
    const int width = configuration_.width > 0 ? configuration_.width : (display ? display->width : 0);
    const int height = configuration_.height > 0 ? configuration_.height : (display ? display->height : 0);
    if (!display) return composite({}, Rect{}, width, height, configuration_.backgroundColor, false);

    // The source never reaches past its display, so a neighbouring display's windows stay out.
    const Rect displayFrame = display->frame;
    // sourceRect counts from the display's own corner: x 10 on a display placed at x 1920 is x
    // 1930 in capture space.
    Rect source = configuration_.sourceRect ? configuration_.sourceRect->offsetBy(displayFrame.x, displayFrame.y)
                                            : displayFrame;
    source = source.intersection(displayFrame);

    std::vector<CompositeSource> sources;
    const auto& windows = desktop_->windowsFrontToBack();
    // Walked in reverse, because composite() wants the rearmost window first.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!it->isOnScreen) continue;
        const CaptureApplication* owner = it->ownerProcessID ? desktop_->application(*it->ownerProcessID) : nullptr;
        if (!filter_.permits(it->windowID, it->layer, owner)) continue;
        sources.push_back({desktop_->contentImage(*it), it->frame});
    }
    // Declared outside the block below because composite() is given a pointer to it.
    std::optional<CompositeSource> cursor;
    if (configuration_.showsCursor && desktop_->cursor()) {
        // One pixel is enough, as the compositor scales an image to fill its frame.
        static const SharedImage cursorImage = solidImage(1, 1, FakeDesktop::cursorColor());
        const Point p = *desktop_->cursor();
        cursor = CompositeSource{cursorImage, {p.x, p.y, FakeDesktop::kCursorSize, FakeDesktop::kCursorSize}};
    }
    return composite(sources, source, width, height, configuration_.backgroundColor,
                     configuration_.preservesAspectRatio.value_or(false), cursor ? &*cursor : nullptr);
}

bool FakeCaptureStream::tick() {
    if (state_ != State::running) return false;
    // After a frame at revision 5, a tick at 5 sends an idle buffer without an image and a tick at
    // 6 draws again. A reset lastRevision_ equals no revision, so it also leads to a drawing.
    if (lastRevision_ != desktop_->revision()) return deliverFrame();
    return deliver(SampleBuffer(nullptr, std::int64_t(FrameStatus::idle)));
}

bool FakeCaptureStream::deliverFrame() {
    if (state_ != State::running) return false;
    // Noted for frames asked for directly as well, so the next tick() does not draw the same
    // revision twice.
    lastRevision_ = desktop_->revision();
    auto image = std::make_shared<const Image>(render());
    return deliver(SampleBuffer(std::move(image), std::int64_t(FrameStatus::complete)));
}

bool FakeCaptureStream::deliver(SampleBuffer buffer) {
    if (state_ != State::running) return false;
    std::weak_ptr<FakeCaptureStream> weakSelf = shared_from_this();
    for (const Output& o : outputs_) {
        if (o.type != StreamOutputType::screen) continue;
        // The job shares ownership of the gate but holds the stream and the receiver weakly, so a
        // waiting buffer keeps neither alive and the gate can still be checked after the stream is
        // gone.
        o.queue->async([gate = gate_, weakSelf, output = o.output, buffer, type = o.type] {
            std::lock_guard lock(gate->mutex);
            // Checked when the job runs, so a buffer queued while running is dropped if a stop
            // completed in between.
            if (!gate->isOpen) return;
            auto self = weakSelf.lock();
            auto receiver = output.lock();
            if (self && receiver) receiver->didOutputSampleBuffer(*self, buffer, type);
        });
    }
    // True says that the stream was running, even when it has no screen output.
    return true;
}

void FakeCaptureStream::failWithError(Error error) {
    // Idle, stopped and already failed streams ignore the error, so the delegate is told of one
    // failure at most.
    if (state_ != State::starting && state_ != State::running && state_ != State::stopping) return;
    state_ = State::failed;
    failure_ = error;
    closeGate();
    // The state and the gate change at once, but the delegate hears from the loop, and the job
    // keeps the stream alive until then.
    loop_->postFromAnyThread([self = shared_from_this(), error = std::move(error)] {
        if (self->isStopCompleted_) return;
        if (auto delegate = self->delegate_.lock()) delegate->didStopWithError(*self, error);
    });
}

}  // namespace qm
