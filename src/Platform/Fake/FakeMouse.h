#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Mouse.h"

namespace qm {

// A pointer a test moves and clicks by hand. Main thread only.
class FakeMouse final : public Mouse {
  public:
    Point location() const override { return location_; }
    bool isAnyButtonPressed() const override { return isPressed_; }
    bool isCurrentEventLeftDragOrRelease() const override { return isInLeftDrag_; }
    Subscription addLeftMouseUpMonitor(std::function<void()> handler) override;

    void setLocation(Point location) { location_ = location; }
    void pressLeftButton() { isPressed_ = true; }
    // Lifts the button and runs every monitor, as an event of the program's own windows would.
    void releaseLeftButton();
    // While set, the event being handled counts as a left-button drag.
    void setInLeftDrag(bool isInDrag) { isInLeftDrag_ = isInDrag; }
    std::size_t monitorCount() const { return monitors_->list.size(); }

  private:
    struct Monitors {
        std::vector<std::pair<std::uint64_t, std::function<void()>>> list;
        std::uint64_t nextId = 0;
    };
    Point location_;
    bool isPressed_ = false;
    bool isInLeftDrag_ = false;
    std::shared_ptr<Monitors> monitors_ = std::make_shared<Monitors>();
};

}  // namespace qm
