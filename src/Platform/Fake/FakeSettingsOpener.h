#pragma once

#include <string>
#include <vector>

#include "Platform/SystemSettingsOpener.h"

namespace qm {

// Remembers every address it was asked to open and answers as the test sets.
class FakeSettingsOpener final : public SystemSettingsOpener {
  public:
    bool openSettings(const std::string& address) override {
        openedAddresses_.push_back(address);
        return canOpen_;
    }
    void setCanOpen(bool canOpen) { canOpen_ = canOpen; }
    const std::vector<std::string>& openedAddresses() const { return openedAddresses_; }

  private:
    bool canOpen_ = true;
    std::vector<std::string> openedAddresses_;
};

}  // namespace qm
