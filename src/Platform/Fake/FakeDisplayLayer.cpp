/*
 * Records the calls and frames given to a display layer and tracks its status and shown picture.
 */
#include "Platform/Fake/FakeDisplayLayer.h"

namespace qm {

void FakeDisplayLayer::note(const char* call) {
    if (journal_) journal_->push_back(name_ + ":" + call);
}

void FakeDisplayLayer::enqueue(const SampleBuffer& buffer) {
    note("enqueue");
    // The journal already has the call, so a frame refused here still shows up there.
    if (status_ == DisplayLayerStatus::failed) return;
    status_ = DisplayLayerStatus::rendering;
    renderedFrames_.push_back(buffer);
    // An idle frame without an image keeps the last picture.
    if (buffer.image()) shownImage_ = buffer.image();
}

void FakeDisplayLayer::flush() {
    note("flush");
    ++flushCount_;
    // Only the failed state is reset; a rendering layer stays rendering, and the shown picture
    // remains.
    if (status_ == DisplayLayerStatus::failed) status_ = DisplayLayerStatus::unknown;
}

void FakeDisplayLayer::flushAndRemoveImage() {
    note("flushAndRemoveImage");
    ++removeImageCount_;
    if (status_ == DisplayLayerStatus::failed) status_ = DisplayLayerStatus::unknown;
    shownImage_.reset();
}

}  // namespace qm
