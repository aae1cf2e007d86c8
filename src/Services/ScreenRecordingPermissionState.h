#pragma once

namespace qm {

// checking lasts only until the permission manager's first check, at its creation.
enum class ScreenRecordingPermissionState { checking, granted, missing };

}  // namespace qm
