#pragma once

// QtScreens: Qt's screens in the core's screen space (y up, origin at the bottom-left of the screen
// at the capture origin), with display numbers taken from the capture side's monitors of the same
// RandR output name. Also the one place that converts Qt rectangles and points to screen space.

#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>

#include "Platform/Screens.h"
#include "Runtime/Subscription.h"

class QScreen;

namespace qm {

// Main thread only.
class QtScreens final : public Screens {
  public:
    // Display numbers and pixel sizes come from `displays` (the X11 monitors); without it screens
    // have no display number.
    explicit QtScreens(std::shared_ptr<const Screens> displays = nullptr);

    std::vector<ScreenInfo> screens() const override;
    std::optional<Size> displayPixelSize(std::uint32_t displayID) const override;

    std::optional<ScreenInfo> info(const QScreen* screen) const;

    // Calls `handler` whenever a screen comes or goes or one's geometry or work area changes.
    static Subscription subscribeToChanges(std::function<void()> handler);

    // Conversions by the height of the first screen; toQt rounds each edge to a whole pixel.
    static double firstScreenHeight();
    static ScreenRect toScreenSpace(const QRect& rect);
    static QRect toQt(const ScreenRect& rect);
    static Point toScreenSpace(const QPoint& point);

  private:
    static std::vector<QScreen*> orderedScreens();
    std::shared_ptr<const Screens> displays_;
};

}  // namespace qm
