/*
 * Turns short chained calls into a consistent fake desktop, recording every display in the
 * capture-side desktop and, unless told otherwise, in the screen list too. Both descriptions come
 * from the same frame, so they cannot drift apart. Windows get a colour computed from their
 * number, which lets a test recognise them later in a captured picture by pixel value alone.
 */
#include "Support/FakeDesktopBuilder.h"

#include "Platform/Compositor.h"
#include "Platform/ScreenRect.h"

namespace qm::test {

FakeDesktopBuilder& FakeDesktopBuilder::display(std::uint32_t id, Rect frame, double scale, std::string name,
                                                ScreenInsets visible, bool withScreen) {
    const bool isFirst = desktop->displays().empty();
    desktop->addDisplay(CaptureDisplay{id, frame, int(frame.width), int(frame.height)});
    // The frame is in points and this size in pixels: 400 x 200 at scale 2 gives 800 x 400. It is
    // set even for a display without a screen.
    screens.setDisplayPixelSize(id, Size{frame.width * scale, frame.height * scale});
    if (!withScreen) return *this;
    // Every screen is flipped to y-up around the height of the first display, not its own, so the
    // display meant as the first screen must be added first.
    const double firstHeight = isFirst ? frame.height : desktop->displays().front().frame.height;
    // Insets are cut off while y still points down, so `top` moves the origin: a 400 x 200 frame
    // at 0, 0 with top = 25 leaves 400 x 175 at 0, 25.
    const Rect visibleArea{frame.x + visible.left, frame.y + visible.top, frame.width - visible.left - visible.right,
                           frame.height - visible.top - visible.bottom};
    ScreenInfo screen;
    screen.displayNumber = id;
    screen.localizedName = name.empty() ? "Screen " + std::to_string(id) : std::move(name);
    screen.frame = toScreenSpace(frame, firstHeight);
    screen.visibleFrame = toScreenSpace(visibleArea, firstHeight);
    screen.backingScaleFactor = scale;
    screens.addScreen(screen);
    return *this;
}

FakeDesktopBuilder& FakeDesktopBuilder::app(std::int32_t pid, std::string name, std::string bundleIdentifier) {
    desktop->addApplication(CaptureApplication{pid, std::move(bundleIdentifier), std::move(name)});
    return *this;
}

FakeDesktopBuilder& FakeDesktopBuilder::window(std::uint32_t id, std::optional<std::int32_t> pid, Rect frame,
                                               std::optional<std::string> title, bool active, bool onScreen,
                                               int layer) {
    FakeWindow w;
    w.windowID = id;
    w.ownerProcessID = pid;
    w.frame = frame;
    w.title = std::move(title);
    w.isActive = active;
    w.isOnScreen = onScreen;
    w.layer = layer;
    w.content = FakeWindowContent::solid(windowColor(id));
    desktop->addWindow(std::move(w));
    return *this;
}

Color windowColor(std::uint32_t windowID) {
    // Six bits of the number per channel: no two numbers below 2^18 share a colour, and none is
    // black, white or the cursor's magenta.
    const auto channel = [windowID](int shift) { return (40 + ((windowID >> shift) & 0x3f) * 3) / 255.0; };
    return Color{channel(0), channel(6), channel(12), 1};
}

// The colour is opaque, so premultiplying leaves its channels as they are.
std::uint32_t windowPixel(std::uint32_t windowID) { return premultipliedPixel(windowColor(windowID)); }

}  // namespace qm::test
