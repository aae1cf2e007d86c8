#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/ApplicationActivator.h"

namespace qm {

// Counts activations; with a journal shared with fake windows, it shows where they fall among the
// windows' calls ("application:activate").
class FakeApplicationActivator final : public ApplicationActivator {
  public:
    using Journal = std::shared_ptr<std::vector<std::string>>;
    explicit FakeApplicationActivator(Journal journal = nullptr) : journal_(std::move(journal)) {}

    void activateIgnoringOtherApps() override {
        ++activationCount_;
        if (journal_) journal_->push_back("application:activate");
    }
    int activationCount() const { return activationCount_; }

  private:
    Journal journal_;
    int activationCount_ = 0;
};

}  // namespace qm
