#include "Services/StreamBridge.h"

#include "Services/CaptureEngine.h"

namespace qm {

// The stream's address only identifies the sender; it is never dereferenced on the main loop.

void StreamBridge::didOutputSampleBuffer(CaptureStream& stream, const SampleBuffer& buffer, StreamOutputType type) {
    loop_->postFromAnyThread([weakSelf = weak_from_this(), sender = &stream, buffer, type] {
        const auto self = weakSelf.lock();
        if (!self) return;
        if (const auto owner = self->owner_.lock()) owner->handleSampleBuffer(sender, buffer, type);
    });
}

void StreamBridge::didStopWithError(CaptureStream& stream, const Error& error) {
    loop_->postFromAnyThread([weakSelf = weak_from_this(), sender = &stream, error] {
        const auto self = weakSelf.lock();
        if (!self) return;
        if (const auto owner = self->owner_.lock()) owner->handleStreamStopped(sender, error);
    });
}

}  // namespace qm
