#pragma once

#include "Model/PersistedAppState.h"

namespace qm {

// The state with every text made valid UTF-8 (each ill-formed sequence becomes U+FFFD). Window titles and
// names come from other programs and may hold any bytes, and JSON cannot carry those.
PersistedAppState withValidUtf8(const PersistedAppState& state);

}  // namespace qm
