#pragma once

namespace qm {

// centered: fitted and centred on its locked screen; docked: ordered in but parked just beyond the
// bottom-right corner of its screen's visible frame.
enum class OutputWindowPresentation { centered, docked };

}  // namespace qm
