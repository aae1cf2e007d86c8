#pragma once

#include <memory>
#include <optional>

#include "Model/ShareableDisplay.h"
#include "Platform/Geometry.h"
#include "Runtime/RunLoop.h"
#include "Runtime/Subscription.h"

namespace qm {

class MainViewModel;
class ManagedWindow;
class NotificationCenter;
class OutputViewModel;
class PreviewPanel;
class QtScreens;
class WindowRegistry;

// Owns the preview panel: shows it 4 points above the control window, as wide as it and as high as
// the output's aspect ratio asks, as its child window at its level, while the registry says the
// preview is visible; refits it when the aspect ratio changes and when the control window resizes.
// Main thread only.
class PreviewPanelController {
  public:
    PreviewPanelController(RunLoop& loop, std::shared_ptr<WindowRegistry> windowRegistry,
                           std::shared_ptr<OutputViewModel> outputViewModel,
                           std::shared_ptr<MainViewModel> mainViewModel, NotificationCenter& notifications,
                           std::shared_ptr<const QtScreens> screens);
    PreviewPanelController(const PreviewPanelController&) = delete;
    PreviewPanelController& operator=(const PreviewPanelController&) = delete;
    ~PreviewPanelController();

    void updateAspectRatio(const std::optional<Size>& canvasSize, const std::optional<ShareableDisplay>& activeDisplay,
                           const std::optional<ShareableDisplay>& preferredDisplay);
    void updatePanelFrame();
    void setPanelVisible(bool visible);
    void showPanel();
    void hidePanel();

    Size currentAspectRatio() const { return currentAspectRatio_; }
    // None until first shown.
    PreviewPanel* panel() const { return panel_; }
    const std::shared_ptr<ManagedWindow>& panelWindow() const { return panelWindow_; }

  private:
    void makePanelIfNeeded();
    void startObservingParentWindow();
    void stopObservingParentWindow();
    void tearDown();
    std::shared_ptr<ManagedWindow> controlWindow() const;

    RunLoop* loop_;
    std::shared_ptr<WindowRegistry> windowRegistry_;
    std::shared_ptr<OutputViewModel> outputViewModel_;
    std::shared_ptr<MainViewModel> mainViewModel_;
    NotificationCenter* notifications_;
    std::shared_ptr<const QtScreens> screens_;
    Size currentAspectRatio_{16, 9};

    PreviewPanel* panel_ = nullptr;
    std::shared_ptr<ManagedWindow> panelWindow_;
    // The control window the panel is a child of now.
    std::weak_ptr<ManagedWindow> attachedTo_;
    Subscription sizeObservation_;
    SubscriptionBag cancellables_;
    int aspectSourcesDelivered_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
