#pragma once

#include "Platform/CameraCaptureService.h"
#include "Platform/GStreamer/CameraDeviceMonitor.h"

namespace qm::gstreamer {

// A camera chosen as a session's input: the device and how to open its source.
class GStreamerCameraInput final : public CameraInput {
  public:
    GStreamerCameraInput(CameraDevice device, CameraSourceFactory makeSource)
        : device_(std::move(device)), makeSource_(std::move(makeSource)) {}
    const CameraDevice& device() const override { return device_; }
    const CameraSourceFactory& makeSource() const { return makeSource_; }

  private:
    CameraDevice device_;
    CameraSourceFactory makeSource_;
};

// The session's frames go to its sinks; this output only stands for the video output that keeps a
// session producing frames.
class GStreamerCameraOutput final : public CameraOutput {};

}  // namespace qm::gstreamer
