/*
 * Gives the store's own failure its user-facing text and wraps it in the general Error, which
 * carries the message but not the enum value.
 */
#pragma once

#include <string_view>

#include "Runtime/Result.h"

namespace qm {

enum class PresetStoreError { invalidCanvasBackground };

constexpr std::string_view description(PresetStoreError error) {
    switch (error) {
        case PresetStoreError::invalidCanvasBackground:
            break;
    }
    return "Quillomere only accepts image files for the custom background canvas.";
}

inline Error makeError(PresetStoreError error) { return Error{std::string(description(error))}; }

}  // namespace qm
