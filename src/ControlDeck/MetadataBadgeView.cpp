/*
 * Maps a tone to a theme colour and passes it with the text to the CapsuleBadge base; construction
 * and later changes both go through setBadge.
 */
#include "ControlDeck/MetadataBadgeView.h"

namespace qm {

MetadataBadgeView::MetadataBadgeView(const std::string& text, MetadataBadgeTone tone, QWidget* parent)
    : CapsuleBadge(parent, Theme::font(TextStyle::caption), 8, 4, 0.12) {
    setBadge(text, tone);
}

void MetadataBadgeView::setBadge(const std::string& text, MetadataBadgeTone tone) {
    setContent(QString::fromStdString(text), colorFor(tone));
}

ThemeColor MetadataBadgeView::colorFor(MetadataBadgeTone tone) {
    switch (tone) {
        case MetadataBadgeTone::neutral: return ThemeColor::secondary;
        case MetadataBadgeTone::accent: return ThemeColor::blue;
        case MetadataBadgeTone::warning: return ThemeColor::orange;
    }
    // Reached only by a value outside the enumeration, which is shown as neutral.
    return ThemeColor::secondary;
}

}  // namespace qm
