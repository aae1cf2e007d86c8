#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControlDeck/CameraAccessPort.h"
#include "Model/CameraOverlayConfiguration.h"

namespace qm {

class MainViewModel;

// The four margins of the camera overlay.
enum class CameraMarginEdge { top, bottom, left, right };

// What the camera popover knows and does, apart from its widgets: the access check, the camera list
// and every write to the overlay settings (one field, then a save). It outlives its popover while an
// access answer is on its way, so a late grant still runs the discovery. Main thread.
class CameraPopoverModel : public std::enable_shared_from_this<CameraPopoverModel> {
  public:
    static std::shared_ptr<CameraPopoverModel> create(std::shared_ptr<MainViewModel> viewModel,
                                                      std::shared_ptr<CameraAccessPort> cameras);

    // Each time the popover's content appears.
    void checkCameraAccess();
    void handleCameraAccessResult(bool granted);
    void refreshAvailableCameras();

    const std::vector<CameraDevice>& availableCameras() const { return availableCameras_; }
    bool cameraPermissionDenied() const { return cameraPermissionDenied_; }
    // Called after the camera list or the denial changed; the popover clears it when it goes.
    void setOnViewStateChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    const CameraOverlayConfiguration& configuration() const;
    void setEnabled(bool isEnabled);
    // None (the "None" item, or an empty identifier) stores no camera.
    void selectCamera(const std::optional<std::string>& uniqueID);
    void selectPosition(CameraPosition position);
    void selectShape(CameraShape shape);
    void setMirrored(bool isMirrored);
    void setSizeScale(double sizeScale);
    void setMargin(CameraMarginEdge edge, double value);

    // The menu's items are "None" then each listed camera; the chosen one, or none when the stored
    // camera is not listed.
    std::optional<std::size_t> chosenMenuIndex() const;

  private:
    CameraPopoverModel(std::shared_ptr<MainViewModel> viewModel, std::shared_ptr<CameraAccessPort> cameras);
    void write(const std::function<void(CameraOverlayConfiguration&)>& change);
    void viewStateChanged();

    std::shared_ptr<MainViewModel> viewModel_;
    std::shared_ptr<CameraAccessPort> cameras_;
    std::vector<CameraDevice> availableCameras_;
    bool cameraPermissionDenied_ = false;
    std::function<void()> onChange_;
};

// "Size (150%)": the scale times 100, cut toward zero.
std::string cameraSizeCaption(double sizeScale);
// "50px": the margin cut toward zero.
std::string cameraMarginText(double margin);
// The margin rows a position shows, in order: its row's edge, then its column's; none for center.
std::vector<CameraMarginEdge> cameraMarginEdges(CameraPosition position);

}  // namespace qm
