#pragma once

// QtApplicationEvents: "became active" when Qt reports the application active (one of our windows
// got the focus).

#include <QObject>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/ApplicationEvents.h"

namespace qm {

class QtApplicationEvents final : public QObject, public ApplicationEvents {
    Q_OBJECT
  public:
    QtApplicationEvents();
    Subscription onDidBecomeActive(std::function<void()> handler) override;

  private:
    struct Observers {
        std::vector<std::pair<std::uint64_t, std::function<void()>>> list;
        std::uint64_t nextId = 0;
    };
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

}  // namespace qm
