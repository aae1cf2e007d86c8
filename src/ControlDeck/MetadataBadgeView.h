#pragma once

#include <string>

#include "ControlDeck/Kit/CapsuleBadge.h"

namespace qm {

enum class MetadataBadgeTone { neutral, accent, warning };

// A short fact on a capsule: caption text, padded 8 / 4, fill at 0.12 of the tone colour.
class MetadataBadgeView : public CapsuleBadge {
    Q_OBJECT

  public:
    MetadataBadgeView(const std::string& text, MetadataBadgeTone tone, QWidget* parent = nullptr);
    void setBadge(const std::string& text, MetadataBadgeTone tone);
    static ThemeColor colorFor(MetadataBadgeTone tone);
};

}  // namespace qm
