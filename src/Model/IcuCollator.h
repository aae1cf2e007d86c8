#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Model/Collator.h"

namespace qm {

// Collator over ICU. Tests use the root locale; the application uses the user's locale.
class IcuCollator final : public Collator {
  public:
    // localeId: an ICU locale id such as "de_DE"; "" is the root locale. Falls back to the root
    // locale when ICU cannot open the requested one.
    explicit IcuCollator(const std::string& localeId = "");
    ~IcuCollator() override;

    // The locale ICU derives from the environment (LC_ALL, LC_COLLATE, LANG).
    static std::unique_ptr<IcuCollator> forCurrentLocale();

    int compare(std::string_view a, std::string_view b) const override;
    int compareCaseInsensitive(std::string_view a, std::string_view b) const override;
    std::string folded(std::string_view text) const override;

  private:
    std::string localeId_;
    struct Collators;
    std::unique_ptr<Collators> collators_;
};

}  // namespace qm
