#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Color.h"
#include "Platform/Geometry.h"
#include "Platform/Image.h"
#include "Platform/ShareableContent.h"

namespace qm {

// What a fake window shows: one colour, or a checkerboard of two colours in whole cells, so that
// tests can tell every window's pixels apart in a frame.
struct FakeWindowContent {
    Color color = Color::white();
    std::optional<Color> checkerColor;
    int cellsAcross = 2;
    int cellsDown = 2;

    static FakeWindowContent solid(Color color) { return {color, std::nullopt, 1, 1}; }
    static FakeWindowContent checker(Color first, Color second, int across, int down) {
        return {first, second, across, down};
    }
    bool operator==(const FakeWindowContent&) const = default;
};

// Layers below 0 belong to the desktop itself (wallpaper, icons); 0 is an application window;
// above 0 are panels, docks and menus.
struct FakeWindow {
    std::uint32_t windowID = 0;
    std::optional<std::string> title;
    Rect frame;
    int layer = 0;
    bool isOnScreen = true;
    bool isActive = false;
    std::optional<std::int32_t> ownerProcessID;  // none: the service cannot tell the owner
    FakeWindowContent content;
};

// An in-memory desktop: displays, running applications and windows in stacking order. Main thread
// only. Every change bumps the revision, so a stream can tell whether its picture changed.
class FakeDesktop {
public:
    static constexpr double kCursorSize = 12;
    static Color cursorColor() { return Color{1, 0, 1, 1}; }

    // A display or application with a number already known replaces it.
    void addDisplay(CaptureDisplay display);
    void removeDisplay(std::uint32_t displayID);
    void addApplication(CaptureApplication application);
    // The process ends: its windows go with it.
    void removeApplication(std::int32_t processID);

    // Goes on top of the stacking order; a window with a number already known is replaced.
    void addWindow(FakeWindow window);
    void removeWindow(std::uint32_t windowID);
    // Changes a window in place; false when there is no such window.
    template <class Change>
    bool updateWindow(std::uint32_t windowID, Change&& change) {
        FakeWindow* w = find(windowID);
        if (!w) return false;
        change(*w);
        ++revision_;
        return true;
    }
    void raise(std::uint32_t windowID);
    // The cursor's hotspot in capture space, or none when it is hidden.
    void setCursor(std::optional<Point> position);

    const std::vector<CaptureDisplay>& displays() const { return displays_; }
    const CaptureDisplay* display(std::uint32_t displayID) const;
    const std::vector<CaptureApplication>& applications() const { return applications_; }
    const CaptureApplication* application(std::int32_t processID) const;
    const std::vector<FakeWindow>& windowsFrontToBack() const { return windows_; }
    const FakeWindow* window(std::uint32_t windowID) const;
    std::optional<Point> cursor() const { return cursor_; }
    std::uint64_t revision() const { return revision_; }

    // A fresh snapshot as the service would report it: new objects on every call, windows front to
    // back, each window's owner shared among its windows.
    ShareableContent shareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly) const;

    // The picture of a window's content, scaled to its frame by whoever draws it.
    SharedImage contentImage(const FakeWindow& window) const;

private:
    FakeWindow* find(std::uint32_t windowID);

    std::vector<CaptureDisplay> displays_;
    std::vector<CaptureApplication> applications_;
    std::vector<FakeWindow> windows_;
    std::optional<Point> cursor_;
    std::uint64_t revision_ = 0;
    mutable std::map<std::uint32_t, std::pair<FakeWindowContent, SharedImage>> imageCache_;
};

}  // namespace qm
