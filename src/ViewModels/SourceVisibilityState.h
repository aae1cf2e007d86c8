#pragma once

namespace qm {

// Whether an application (or one window) of the source list reaches the output under the policy:
// shown, left out, or shown for some of its windows only (applications only).
enum class SourceVisibilityState { shown, hidden, partial };

}  // namespace qm
