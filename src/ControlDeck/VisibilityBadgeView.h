#pragma once

#include "ControlDeck/Kit/CapsuleBadge.h"
#include "ViewModels/SourceVisibilityState.h"

namespace qm {

// "Shown", "Hidden" or "Partial" for a source: caption semibold, padded 10 / 5, fill at 0.14.
class VisibilityBadgeView : public CapsuleBadge {
    Q_OBJECT

  public:
    explicit VisibilityBadgeView(SourceVisibilityState state, QWidget* parent = nullptr);
    void setState(SourceVisibilityState state);
    static ThemeColor colorFor(SourceVisibilityState state);
    static QString textFor(SourceVisibilityState state);
};

}  // namespace qm
