#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gst/gst.h>

#include "Platform/CameraCaptureService.h"
#include "Platform/GStreamer/CameraDeviceMonitor.h"
#include "Platform/GStreamer/GstPointers.h"

namespace qm::test {

// A live test source in place of a camera: a solid colour (0xAARRGGBB) at the camera's own pace.
// `stash`, when given, keeps a reference to each element made so a test can act on it.
inline gstreamer::CameraSourceFactory testPatternSource(std::uint32_t argb,
                                                          std::shared_ptr<GstElement*> stash = {},
                                                          int numBuffers = -1) {
    return [argb, stash, numBuffers] {
        gstreamer::ensureGStreamer();
        GstElement* source = gst_element_factory_make("videotestsrc", nullptr);
        if (!source) return source;
        gst_util_set_object_arg(G_OBJECT(source), "pattern", "solid-color");
        g_object_set(source, "is-live", TRUE, "foreground-color", guint(argb), "num-buffers", gint(numBuffers),
                     nullptr);
        if (stash) *stash = source;
        return source;
    };
}

// A source made of a pipeline description, such as a test pattern in a format some webcams are limited
// to; the bin's last element gives the camera's output.
inline gstreamer::CameraSourceFactory describedSource(std::string description) {
    return [description] {
        gstreamer::ensureGStreamer();
        GError* raw = nullptr;
        GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &raw);
        gstreamer::GErrorPtr error(raw);
        return error ? nullptr : bin;
    };
}

// Frames one sink received, for a test to wait on.
class FrameRecorder {
  public:
    CameraFrameSink sink() {
        return [this](const SharedImage& frame) {
            std::lock_guard lock(mutex_);
            if (frames_.size() < kKept) frames_.push_back(frame);
            ++count_;
            changed_.notify_all();
        };
    }
    bool waitForFrames(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return count_ >= count; });
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }
    std::vector<SharedImage> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }

  private:
    static constexpr std::size_t kKept = 8;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SharedImage> frames_;
    std::size_t count_ = 0;
};

// Waits until `condition` holds or the time is up.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace qm::test
