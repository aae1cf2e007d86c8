#pragma once

// QtMouse: the pointer for window code. Pressed buttons come from the X server (a button held over
// another application's window counts too), else from Qt; the mouse-up monitors and the current
// event come from an application-wide event filter.

#include <QObject>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Mouse.h"

namespace qm {

class QtMouse final : public QObject, public Mouse {
    Q_OBJECT
  public:
    QtMouse();
    ~QtMouse() override;

    Point location() const override;
    bool isAnyButtonPressed() const override;
    bool isCurrentEventLeftDragOrRelease() const override { return isInLeftDragOrRelease_; }
    Subscription addLeftMouseUpMonitor(std::function<void()> handler) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Monitors {
        std::vector<std::pair<std::uint64_t, std::function<void()>>> list;
        std::uint64_t nextId = 0;
    };
    bool isInLeftDragOrRelease_ = false;
    bool hasPendingReset_ = false;
    std::shared_ptr<Monitors> monitors_ = std::make_shared<Monitors>();
};

}  // namespace qm
