/*
 * Maps a visibility state to a text and a colour and hands both to the capsule base in one call,
 * so they change together.
 */
#include "ControlDeck/VisibilityBadgeView.h"

namespace qm {

VisibilityBadgeView::VisibilityBadgeView(SourceVisibilityState state, QWidget* parent)
    : CapsuleBadge(parent, Theme::font(TextStyle::caption, QFont::DemiBold), 10, 5, 0.14) {
    setState(state);
}

void VisibilityBadgeView::setState(SourceVisibilityState state) { setContent(textFor(state), colorFor(state)); }

ThemeColor VisibilityBadgeView::colorFor(SourceVisibilityState state) {
    switch (state) {
        case SourceVisibilityState::shown: return ThemeColor::green;
        case SourceVisibilityState::hidden: return ThemeColor::secondary;
        case SourceVisibilityState::partial: return ThemeColor::orange;
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new state is missing from the switch.
    return ThemeColor::secondary;
}

QString VisibilityBadgeView::textFor(SourceVisibilityState state) {
    switch (state) {
        case SourceVisibilityState::shown: return QStringLiteral("Shown");
        case SourceVisibilityState::hidden: return QStringLiteral("Hidden");
        case SourceVisibilityState::partial: return QStringLiteral("Partial");
    }
    // As above, but such a value gives an empty text.
    return {};
}

}  // namespace qm
