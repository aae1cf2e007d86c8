#pragma once

// ControlWindow: the top-level "Quillomere" window (kind simpleControl), 520 points wide, frameless,
// moved by its background. Its only child is the root, MainControlView, which hosts the deck.

#include <QWidget>
#include <memory>

#include "Windows/MainControlView.h"

namespace qm {

class QtManagedWindow;
class QtScreens;

class ControlWindow final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kDefaultWidth = 520;
    static constexpr int kDefaultHeight = 170;

    ControlWindow(std::shared_ptr<MainViewModel> viewModel, std::shared_ptr<QtScreens> screens,
                  WindowConfigurationCoordinator::Platform platform, MainControlView::OpenWindow openWindow);
    ~ControlWindow() override;

    MainControlView* root() const { return root_; }
    const std::shared_ptr<QtManagedWindow>& managedWindow() const { return managedWindow_; }
    // Shows the window; the first time, it takes its frame and its configuration starts.
    void present();

  private:
    MainControlView* root_;
    std::shared_ptr<QtManagedWindow> managedWindow_;
    bool hasAppeared_ = false;
    Subscription screensChange_;
};

}  // namespace qm
