#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ManagedWindow.h"

namespace qm {

// A window that behaves as the registry expects of a real one: ordering changes its visibility, and
// closing, miniaturizing and deminiaturizing notify the subscribers at once.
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
    Subscription subscribe(ManagedWindowEvent event, std::function<void()> handler) override;

    // What the user or the window system does.
    void miniaturize();
    void close();
    void setVisible(bool isVisible) { isVisible_ = isVisible; }

    bool isKey() const { return isKey_; }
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

    std::uint32_t windowNumber_;
    std::string name_;
    Journal journal_;
    bool isVisible_ = true;
    bool isMiniaturized_ = false;
    bool isKey_ = false;
    // Shared so that a subscription may end after the window is gone.
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

}  // namespace qm
