#pragma once

#include <string>
#include <string_view>

namespace qm {

// Locale-aware comparison for texts shown to the user. Results are <0, 0 or >0.
class Collator {
  public:
    virtual ~Collator() = default;

    virtual int compare(std::string_view a, std::string_view b) const = 0;
    // Letter case is ignored; accents and other differences still count.
    virtual int compareCaseInsensitive(std::string_view a, std::string_view b) const = 0;
    // The text folded case- and diacritic-insensitively for the collator's locale: two texts are the
    // same name when their foldings are equal.
    virtual std::string folded(std::string_view text) const = 0;

    bool less(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }
    bool lessCaseInsensitive(std::string_view a, std::string_view b) const {
        return compareCaseInsensitive(a, b) < 0;
    }
};

}  // namespace qm
