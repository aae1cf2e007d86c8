#pragma once

// MainControlView: the root of the control window. It hosts the control deck in deckLayout()
// (setDeck puts a deck widget there, taking ownership), decides the control window's height (290
// while the deck shows its notice, else 170) and its level (always on top), and, the first time it
// is shown, runs the launch task: start the session, make sure the control window shows, open the
// Output window and dock it.
//
// togglePreviewWindow() is the deck's action for the preview panel.

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

#include "Runtime/RunLoop.h"
#include "Runtime/Subscription.h"
#include "Services/ManagedWindowKind.h"
#include "Windows/WindowConfigurationCoordinator.h"

namespace qm {

class MainViewModel;
class WindowRegistry;

class MainControlView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kCompactHeight = 170;
    static constexpr double kExpandedHeight = 290;
    // Opens a window by kind (the "scene" of that kind).
    using OpenWindow = std::function<void(ManagedWindowKind)>;

    MainControlView(std::shared_ptr<MainViewModel> viewModel, WindowConfigurationCoordinator::Platform platform,
                    OpenWindow openWindow, QWidget* parent = nullptr);
    ~MainControlView() override;

    QVBoxLayout* deckLayout() const { return deckLayout_; }
    void setDeck(QWidget* deck);

    bool needsExpandedHeight() const;
    void togglePreviewWindow();
    void prepareLaunchWindows();
    bool hasPreparedLaunchWindows() const { return hasPreparedLaunchWindows_; }

    const std::shared_ptr<WindowConfigurationCoordinator>& coordinator() const { return coordinator_; }
    WindowConfigurationInputs currentInputs() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void inputsMayHaveChanged();

    std::shared_ptr<MainViewModel> viewModel_;
    std::shared_ptr<WindowRegistry> registry_;
    RunLoop* loop_;
    OpenWindow openWindow_;
    std::shared_ptr<WindowConfigurationCoordinator> coordinator_;
    QVBoxLayout* deckLayout_;
    QPointer<QWidget> deck_;
    bool hasPreparedLaunchWindows_ = false;
    bool hasScheduledLaunch_ = false;
    SubscriptionBag subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
