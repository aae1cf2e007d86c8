#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/ApplicationEvents.h"

namespace qm {

// Application notifications that a test sends. Main thread only.
class FakeApplicationEvents final : public ApplicationEvents {
  public:
    Subscription onDidBecomeActive(std::function<void()> handler) override;

    // Runs every active handler at once, as the system's notification does.
    void becomeActive();
    std::size_t observerCount() const { return observers_->list.size(); }

  private:
    struct Observers {
        std::vector<std::pair<std::uint64_t, std::function<void()>>> list;
        std::uint64_t nextId = 0;
    };
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

}  // namespace qm
