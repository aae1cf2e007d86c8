#pragma once

// QtManagedWindow: a top-level QWidget behind the core's ManagedWindow.
//
// - The window number is the X window of windowHandle()->winId(), read again after every show:
//   QWidget::winId() can keep a destroyed X window's id. A new number reports didChangeWindowNumber.
// - The level goes through windowHandle()->setFlag, which keeps the X window; only a change is applied.
// - frame() is the geometry the X server reports (Qt's own can miss a window manager's clamping);
//   setFrame checks it shortly after and retries a few times when a window manager clamped or
//   ignored the move.
// - A drag on the window's background (presses no child widget takes) moves the window: willMove at
//   the first motion, didMove for each step.
// - Child windows keep their offset when this window moves, and hide and show with it.
// - A normal-level window ordered front or shown raises the floating ones of ours again after it.
// - Every X window behind it gets its background colour before it is mapped (QtWindowBackgrounds);
//   after a level change, the new X window Qt needs is made while the window is hidden.
// The adapter lives as long as its owner keeps it; it forgets the widget once the widget is destroyed.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <vector>

#include "Platform/ManagedWindow.h"

namespace qm {

class QtScreens;

class QtManagedWindow final : public QObject, public ManagedWindow {
    Q_OBJECT
  public:
    QtManagedWindow(QWidget* widget, std::shared_ptr<const QtScreens> screens);
    ~QtManagedWindow() override;

    QWidget* widget() const { return widget_; }

    std::uint32_t windowNumber() const override;
    bool isVisible() const override;
    bool isMiniaturized() const override;
    void deminiaturize() override;
    void makeKeyAndOrderFront() override;
    void orderFrontRegardless() override;
    void orderOut() override;
    ScreenRect frame() const override;
    void setFrame(const ScreenRect& frame, bool animate) override;
    std::optional<ScreenInfo> screen() const override;
    std::optional<Size> contentAspectRatio() const override { return aspect_; }
    void setContentAspectRatio(std::optional<Size> ratio) override { aspect_ = ratio; }
    void setSizeLimits(Size minimum, Size maximum) override;
    WindowLevel level() const override { return level_; }
    void setLevel(WindowLevel level) override;
    void setTitle(const std::string& title) override;
    void setMovableByBackground(bool movable) override { isMovableByBackground_ = movable; }
    void setCloseHandler(std::function<bool()> shouldClose) override { closeHandler_ = std::move(shouldClose); }
    void addChildWindow(const std::shared_ptr<ManagedWindow>& child) override;
    void removeChildWindow(const std::shared_ptr<ManagedWindow>& child) override;
    Subscription subscribe(ManagedWindowEvent event, std::function<void()> handler) override;

    // How many times a move was sent again because the window did not land where it was asked to.
    int frameRetryCount() const { return frameRetries_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    void readWindowNumber();
    QRect realGeometry() const;
    void applyGeometry(const QRect& rect);
    void markParked(const QRect& rect);
    void verifyGeometry(QRect wanted, int attemptsLeft);
    void followMove(QPoint delta);
    void raiseFloatingWindows();
    bool handleMouse(QEvent* event);

    QPointer<QWidget> widget_;
    std::shared_ptr<const QtScreens> screens_;
    std::uint32_t windowNumber_ = 0;
    std::optional<Size> aspect_;
    WindowLevel level_ = WindowLevel::normal;
    bool isMovableByBackground_ = false;
    std::function<bool()> closeHandler_;
    std::vector<std::weak_ptr<ManagedWindow>> children_;
    std::vector<std::weak_ptr<ManagedWindow>> childrenHiddenWithMe_;
    QPoint lastPosition_;
    std::optional<std::uint32_t> lastScreenNumber_;
    QString lastScreenName_;
    bool wasMinimized_ = false;
    // A drag by the background: where the press was and the window's position then.
    bool isPressed_ = false;
    bool isDragging_ = false;
    QPoint pressGlobal_;
    QPoint pressWindowPosition_;
    std::uint64_t geometryRequest_ = 0;
    int frameRetries_ = 0;
    bool isMarkedParked_ = false;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

}  // namespace qm
