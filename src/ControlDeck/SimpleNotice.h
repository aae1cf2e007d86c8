#pragma once

#include <string>

namespace qm {

enum class SimpleNoticeTone { neutral, warning, danger };

// What the deck's notice card says.
struct SimpleNotice {
    std::string title;
    std::string message;
    SimpleNoticeTone tone = SimpleNoticeTone::neutral;

    bool operator==(const SimpleNotice&) const = default;
};

}  // namespace qm
