#pragma once

// QtApplicationActivator: X11 has no activation of a whole application; activating means giving
// the focus to one of our shown windows (the active one, else the first shown top-level).

#include "Platform/ApplicationActivator.h"

namespace qm {

class QtApplicationActivator final : public ApplicationActivator {
  public:
    void activateIgnoringOtherApps() override;
};

}  // namespace qm
