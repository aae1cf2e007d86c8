#pragma once

// The status card's symbol and its colour for each stream status.

#include <QColor>
#include <string_view>

#include "Model/StreamStatus.h"

namespace qm {

std::string_view statusSymbolName(const StreamStatus& status);
// The Output window is drawn in the dark appearance; the Panic Hide symbol follows the canvas.
QColor statusTint(const StreamStatus& status, bool canvasIsWhite);

}  // namespace qm
