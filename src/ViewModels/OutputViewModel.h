#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Model/CameraOverlayConfiguration.h"
#include "Model/OutputBlankReason.h"
#include "Model/OutputContentMode.h"
#include "Model/ShareableDisplay.h"
#include "Model/StreamStatus.h"
#include "Platform/Color.h"
#include "Platform/Geometry.h"
#include "Platform/Image.h"
#include "Runtime/Published.h"
#include "Runtime/Subscription.h"
#include "Services/PermissionManager.h"

namespace qm {

class CameraSessionManager;
class CaptureEngine;
class MainViewModel;
class OutputRenderer;
class WindowRegistry;

// What the Output window and the preview panel show, mirrored from the capture engine, the renderer,
// the permission and the main view model, with the flags, canvas size and status card texts derived
// from it. Keeps the camera session in step with the overlay settings. Main thread only.
class OutputViewModel : public std::enable_shared_from_this<OutputViewModel> {
  public:
    // The main view model is read and subscribed to here, not kept.
    static std::shared_ptr<OutputViewModel> create(
        RunLoop& loop, std::shared_ptr<WindowRegistry> windowRegistry,
        const PermissionManager& permissionManager, const MainViewModel& mainViewModel,
        const CaptureEngine& captureEngine, std::shared_ptr<OutputRenderer> renderer,
        std::shared_ptr<CameraSessionManager> cameraSessionManager);
    OutputViewModel(const OutputViewModel&) = delete;
    OutputViewModel& operator=(const OutputViewModel&) = delete;

    const std::shared_ptr<WindowRegistry>& windowRegistry() const { return windowRegistry_; }
    const std::shared_ptr<OutputRenderer>& renderer() const { return renderer_; }
    const std::shared_ptr<CameraSessionManager>& cameraSessionManager() const {
        return cameraSessionManager_;
    }

    // Mirrors, each assigned one run-loop turn after its source.
    const Published<ScreenRecordingPermissionState>& permissionState() const { return permissionState_; }
    const Published<StreamStatus>& streamStatus() const { return streamStatus_; }
    const Published<std::optional<ShareableDisplay>>& activeDisplay() const { return activeDisplay_; }
    const Published<std::optional<Size>>& activeCanvasSize() const { return activeCanvasSize_; }
    const Published<bool>& hasDisplayedFrame() const { return hasDisplayedFrame_; }
    const Published<OutputContentMode>& outputContentMode() const { return outputContentMode_; }
    const Published<SharedImage>& canvasBackgroundImage() const { return canvasBackgroundImage_; }
    const Published<Color>& canvasBackgroundColor() const { return canvasBackgroundColor_; }
    const Published<std::optional<ShareableDisplay>>& preferredDisplay() const { return preferredDisplay_; }
    // Only its changes count: each asks a centred Output window to fit its screen again.
    const Published<std::uint64_t>& outputRecenterToken() const { return outputRecenterToken_; }
    const Published<CameraOverlayConfiguration>& cameraOverlay() const { return cameraOverlay_; }
    const Published<bool>& isPanicHidden() const { return isPanicHidden_; }

    // Derived on every read.
    bool showsFrames() const;
    bool hasCanvasBackdrop() const;
    bool showsPlaceholder() const;
    bool showsCameraOverlay() const;
    Size outputCanvasSize() const;
    bool canvasIsWhite() const;
    OutputBlankReason displayedBlankReason() const;
    std::string blankTitle() const;
    std::string blankMessage() const;

    // The display with that number, when the list has it.
    static std::optional<ShareableDisplay> preferredDisplayFor(std::optional<std::uint32_t> displayID,
                                                               const std::vector<ShareableDisplay>& displays);

  private:
    OutputViewModel(RunLoop& loop, std::shared_ptr<WindowRegistry> windowRegistry,
                    const PermissionManager& permissionManager, const MainViewModel& mainViewModel,
                    const CaptureEngine& captureEngine, std::shared_ptr<OutputRenderer> renderer,
                    std::shared_ptr<CameraSessionManager> cameraSessionManager);
    void subscribe(const PermissionManager& permissionManager, const MainViewModel& mainViewModel,
                   const CaptureEngine& captureEngine);

    std::shared_ptr<WindowRegistry> windowRegistry_;
    std::shared_ptr<OutputRenderer> renderer_;
    std::shared_ptr<CameraSessionManager> cameraSessionManager_;
    Published<ScreenRecordingPermissionState> permissionState_;
    Published<StreamStatus> streamStatus_;
    Published<std::optional<ShareableDisplay>> activeDisplay_;
    Published<std::optional<Size>> activeCanvasSize_;
    Published<bool> hasDisplayedFrame_;
    Published<OutputContentMode> outputContentMode_;
    Published<SharedImage> canvasBackgroundImage_;
    Published<Color> canvasBackgroundColor_;
    Published<std::optional<ShareableDisplay>> preferredDisplay_;
    Published<std::uint64_t> outputRecenterToken_;
    Published<CameraOverlayConfiguration> cameraOverlay_;
    Published<bool> isPanicHidden_;
    SubscriptionBag cancellables_;

    // The latest values the display subscriptions delivered, combined as they arrive.
    std::optional<std::optional<std::uint32_t>> deliveredSelection_;
    std::optional<std::vector<ShareableDisplay>> deliveredDisplays_;
    bool hasSeenInitialSelection_ = false;
};

}  // namespace qm
