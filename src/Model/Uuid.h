#pragma once

#include <string>

namespace qm {

// A new random (version 4) UUID in its 36-character text form, lower-cased.
std::string randomUuidText();

}  // namespace qm
