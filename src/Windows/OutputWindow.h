#pragma once

// OutputWindow: the top-level "Quillomere Output" window (kind output) that the user shares. It is
// frameless and black, 1280 by 780 until its coordinator fits it to the canvas, and docked (parked
// just beyond its screen's bottom-right corner) until the user shows it.
//
// Its content starts as a black placeholder; setContent(widget) puts the real content in (the
// window takes ownership and deletes the previous content). The window's configuration (size,
// place, screen lock, manual moves) follows the output view model and the registry by itself.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "Runtime/Subscription.h"
#include "Windows/WindowConfigurationCoordinator.h"

namespace qm {

class OutputViewModel;
class QtManagedWindow;
class QtScreens;

class OutputWindow final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 780;

    OutputWindow(std::shared_ptr<OutputViewModel> viewModel, std::shared_ptr<QtScreens> screens,
                 WindowConfigurationCoordinator::Platform platform);
    ~OutputWindow() override;

    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Shows the window; the first time, its configuration starts.
    void present();

    const std::shared_ptr<QtManagedWindow>& managedWindow() const { return managedWindow_; }
    const std::shared_ptr<WindowConfigurationCoordinator>& coordinator() const { return coordinator_; }

  private:
    WindowConfigurationInputs currentInputs() const;
    void inputsMayHaveChanged();

    std::shared_ptr<OutputViewModel> viewModel_;
    std::shared_ptr<QtManagedWindow> managedWindow_;
    std::shared_ptr<WindowConfigurationCoordinator> coordinator_;
    QPointer<QWidget> content_;
    bool hasAppeared_ = false;
    SubscriptionBag subscriptions_;
};

}  // namespace qm
