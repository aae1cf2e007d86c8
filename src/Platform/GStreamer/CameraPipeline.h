#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "Platform/GStreamer/CameraDeviceMonitor.h"
#include "Platform/GStreamer/GstPointers.h"
#include "Platform/Image.h"
#include "Runtime/Result.h"

namespace qm::gstreamer {

// One camera's pipeline: source → the best format it offers (1280x720 at 30 fps raw when it can; JPEG
// is decoded) → videoconvert → BGRA → appsink. Each frame is the converted buffer itself, mapped, and
// lives as long as anyone holds its image. Frames and the end callback come on GStreamer's threads;
// start and stop block and may run on any one thread.
class CameraPipeline {
  public:
    using FrameHandler = std::function<void(const SharedImage& frame)>;
    // Called once when the stream ends by itself (an error, a vanished device, the end of the stream),
    // with the reason; not when stop() ended it.
    using EndHandler = std::function<void(const std::string& reason)>;

    CameraPipeline(CameraSourceFactory makeSource, FrameHandler onFrame, EndHandler onEnd);
    ~CameraPipeline();  // stops
    CameraPipeline(const CameraPipeline&) = delete;
    CameraPipeline& operator=(const CameraPipeline&) = delete;

    // Returns once the pipeline plays, or fails with the reason it could not.
    Status start();
    // Returns once no frame is delivered any more.
    void stop();

  private:
    // The source alone, so that it can be opened and asked what it offers before the rest is linked.
    Status build();
    Status linkConverter();
    void watchBus();
    std::string takeError(GstClockTime wait);
    static GstFlowReturn onNewSample(GstAppSink* sink, gpointer self);
    void deliver(GstSample* sample);

    CameraSourceFactory makeSource_;
    FrameHandler onFrame_;
    EndHandler onEnd_;
    GstObjectPtr<GstElement> pipeline_;
    GstObjectPtr<GstBus> bus_;
    GstElement* source_ = nullptr;  // owned by the pipeline
    std::mutex stateMutex_;  // orders the bus watcher's teardown against stop()
    bool isStopped_ = true;
    std::thread busWatcher_;
    // Only the streaming thread touches these.
    GstCapsPtr lastCaps_;
    GstVideoInfo videoInfo_{};
};

}  // namespace qm::gstreamer
