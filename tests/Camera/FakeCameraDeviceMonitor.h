#pragma once

#include <vector>

#include "Platform/GStreamer/CameraDeviceMonitor.h"

namespace qm::test {

// The cameras a test connects, in its order.
class FakeCameraDeviceMonitor final : public gstreamer::CameraDeviceMonitor {
  public:
    std::vector<gstreamer::CameraDeviceNode> devices() const override { return nodes_; }
    void add(gstreamer::CameraDeviceNode node) { nodes_.push_back(std::move(node)); }
    void clear() { nodes_.clear(); }

  private:
    std::vector<gstreamer::CameraDeviceNode> nodes_;
};

}  // namespace qm::test
