#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManagedWindow.h"

namespace qm {

// A window that behaves as the registry and the configuration bridge expect of a real one: ordering
// changes its visibility; closing, miniaturizing, moving and resizing notify the subscribers at once;
// setFrame reports didMove, didResize and didChangeScreen as a window system does. Its screen is the
// one of the given screens that holds most of its frame, else the screen set by hand.
class FakeManagedWindow final : public ManagedWindow {
  public:
    // Every window that shares a journal appends "<name>:<call>" for each ordering call it receives.
    using Journal = std::shared_ptr<std::vector<std::string>>;

    explicit FakeManagedWindow(std::uint32_t windowNumber, std::string name = "window",
                               Journal journal = nullptr);

    std::uint32_t windowNumber() const override { return windowNumber_; }
    bool isVisible() const override { return isVisible_; }
    bool isMiniaturized() const override { return isMiniaturized_; }
    void deminiaturize() override;
    void makeKeyAndOrderFront() override;
    void orderFrontRegardless() override;
    void orderOut() override;
    ScreenRect frame() const override { return frame_; }
    void setFrame(const ScreenRect& frame, bool animate) override;
    std::optional<ScreenInfo> screen() const override;
    std::optional<Size> contentAspectRatio() const override { return aspect_; }
    void setContentAspectRatio(std::optional<Size> ratio) override;
    void setSizeLimits(Size minimum, Size maximum) override;
    WindowLevel level() const override { return level_; }
    void setLevel(WindowLevel level) override;
    void setTitle(const std::string& title) override { title_ = title; }
    void setMovableByBackground(bool movable) override { isMovableByBackground_ = movable; }
    void setCloseHandler(std::function<bool()> shouldClose) override { closeHandler_ = std::move(shouldClose); }
    void addChildWindow(const std::shared_ptr<ManagedWindow>& child) override;
    void removeChildWindow(const std::shared_ptr<ManagedWindow>& child) override;
    Subscription subscribe(ManagedWindowEvent event, std::function<void()> handler) override;

    // What the user or the window system does.
    void miniaturize();
    void close();
    // A close request as the window manager sends it: the handler decides; true when it closed.
    bool requestClose();
    void setVisible(bool isVisible) { isVisible_ = isVisible; }
    // The user drags the window by its background to a new origin (willMove, then the move).
    void dragTo(double x, double y);
    // The window system moves the window without a drag.
    void moveBySystem(double x, double y);
    void changeWindowNumber(std::uint32_t windowNumber);
    // The screens the window's screen is chosen from; without them, the one set by setScreen.
    void useScreens(std::shared_ptr<const Screens> screens) { screens_ = std::move(screens); }
    void setScreen(std::optional<ScreenInfo> screen) { screen_ = std::move(screen); }

    bool isKey() const { return isKey_; }
    const std::string& title() const { return title_; }
    bool isMovableByBackground() const { return isMovableByBackground_; }
    Size minimumSize() const { return minimumSize_; }
    Size maximumSize() const { return maximumSize_; }
    // How often setFrame, setContentAspectRatio and setLevel were called, and whether the last frame
    // change asked for animation.
    int setFrameCount() const { return setFrameCount_; }
    int setAspectCount() const { return setAspectCount_; }
    int setLevelCount() const { return setLevelCount_; }
    bool lastFrameAnimated() const { return lastFrameAnimated_; }
    const std::vector<std::weak_ptr<ManagedWindow>>& childWindows() const { return children_; }
    // The subscriptions still active for the event.
    std::size_t observerCount(ManagedWindowEvent event) const;

  private:
    struct Observer {
        std::uint64_t id;
        ManagedWindowEvent event;
        std::function<void()> handler;
    };
    struct Observers {
        std::vector<Observer> list;
        std::uint64_t nextId = 0;
    };
    void notify(ManagedWindowEvent event);
    void note(const char* call);
    void applyFrame(const ScreenRect& frame);

    std::uint32_t windowNumber_;
    std::string name_;
    Journal journal_;
    bool isVisible_ = true;
    bool isMiniaturized_ = false;
    bool isKey_ = false;
    ScreenRect frame_{0, 0, 100, 100};
    std::optional<Size> aspect_;
    Size minimumSize_;
    Size maximumSize_{1e9, 1e9};
    WindowLevel level_ = WindowLevel::normal;
    std::string title_;
    bool isMovableByBackground_ = false;
    std::function<bool()> closeHandler_;
    std::vector<std::weak_ptr<ManagedWindow>> children_;
    std::shared_ptr<const Screens> screens_;
    std::optional<ScreenInfo> screen_;
    int setFrameCount_ = 0;
    int setAspectCount_ = 0;
    int setLevelCount_ = 0;
    bool lastFrameAnimated_ = false;
    // Shared so that a subscription may end after the window is gone.
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

}  // namespace qm
