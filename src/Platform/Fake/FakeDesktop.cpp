/*
 * Keeps displays, applications and windows in plain vectors and turns them into what a capture
 * client sees. Mutators edit a vector and then raise the revision, the one signal that a picture
 * may be out of date. Reads go two ways: shareableContent copies the state into new shared
 * objects, while contentImage gives a window's pixels from a cache filled on demand. The order of
 * the window vector is the stacking order, front first, so adding and raising work on its
 * beginning.
 */
#include "Platform/Fake/FakeDesktop.h"

#include <algorithm>
#include <utility>
#include <map>

#include "Model/Text.h"
#include "Platform/Compositor.h"

namespace qm {

namespace {

// A replaced element keeps its place in the list; only an unknown key goes to the end.
template <class List, class Pred>
void replaceOrAppend(List& list, typename List::value_type value, Pred sameKey) {
    auto it = std::find_if(list.begin(), list.end(), sameKey);
    if (it != list.end())
        *it = std::move(value);
    else
        list.push_back(std::move(value));
}

// One pixel stands for one cell, so a solid window needs a single pixel and a 3 by 2 checkerboard
// has rows first, second, first and second, first, second. Cell counts below 1 are raised to 1.
SharedImage makeContentImage(const FakeWindowContent& content) {
    if (!content.checkerColor) return solidImage(1, 1, content.color);
    const int across = std::max(content.cellsAcross, 1), down = std::max(content.cellsDown, 1);
    Image image = Image::make(across, down);
    const std::uint32_t first = premultipliedPixel(content.color), second = premultipliedPixel(*content.checkerColor);
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) image.setPixel(x, y, (x + y) % 2 == 0 ? first : second);
    return std::make_shared<const Image>(std::move(image));
}

}  // namespace

void FakeDesktop::addDisplay(CaptureDisplay display) {
    // The number is copied out first because the display is moved from in the same call that uses
    // the predicate.
    const auto id = display.displayID;
    replaceOrAppend(displays_, std::move(display), [id](const CaptureDisplay& d) { return d.displayID == id; });
    ++revision_;
}

void FakeDesktop::removeDisplay(std::uint32_t displayID) {
    std::erase_if(displays_, [displayID](const CaptureDisplay& d) { return d.displayID == displayID; });
    ++revision_;
}

void FakeDesktop::addApplication(CaptureApplication application) {
    const auto pid = application.processID;
    replaceOrAppend(applications_, std::move(application),
                    [pid](const CaptureApplication& a) { return a.processID == pid; });
    ++revision_;
}

void FakeDesktop::removeApplication(std::int32_t processID) {
    std::erase_if(applications_, [processID](const CaptureApplication& a) { return a.processID == processID; });
    // A window without an owner never equals a process number, so it stays.
    std::erase_if(windows_, [processID](const FakeWindow& w) { return w.ownerProcessID == processID; });
    ++revision_;
}

void FakeDesktop::addWindow(FakeWindow window) {
    // Removing first also drops the cached picture and raises the revision itself, so one add
    // moves it by two, say from 4 to 6. Compare revisions for change, not as a count of edits.
    removeWindow(window.windowID);
    windows_.insert(windows_.begin(), std::move(window));
    ++revision_;
}

void FakeDesktop::removeWindow(std::uint32_t windowID) {
    std::erase_if(windows_, [windowID](const FakeWindow& w) { return w.windowID == windowID; });
    imageCache_.erase(windowID);
    ++revision_;
}

void FakeDesktop::raise(std::uint32_t windowID) {
    auto it = std::find_if(windows_.begin(), windows_.end(), [windowID](const FakeWindow& w) { return w.windowID == windowID; });
    if (it == windows_.end()) return;
    // Brings the window to the front and keeps the others in order: raising C in A, B, C gives C,
    // A, B.
    std::rotate(windows_.begin(), it, it + 1);
    ++revision_;
}

void FakeDesktop::setCursor(std::optional<Point> position) {
    cursor_ = position;
    ++revision_;
}

// The pointer leads into the vector, so don't keep it across a change to the displays.
const CaptureDisplay* FakeDesktop::display(std::uint32_t displayID) const {
    auto it = std::find_if(displays_.begin(), displays_.end(), [displayID](const CaptureDisplay& d) { return d.displayID == displayID; });
    return it == displays_.end() ? nullptr : &*it;
}

const CaptureApplication* FakeDesktop::application(std::int32_t processID) const {
    auto it = std::find_if(applications_.begin(), applications_.end(),
                           [processID](const CaptureApplication& a) { return a.processID == processID; });
    return it == applications_.end() ? nullptr : &*it;
}

const FakeWindow* FakeDesktop::window(std::uint32_t windowID) const {
    auto it = std::find_if(windows_.begin(), windows_.end(), [windowID](const FakeWindow& w) { return w.windowID == windowID; });
    return it == windows_.end() ? nullptr : &*it;
}

FakeWindow* FakeDesktop::find(std::uint32_t windowID) {
    return const_cast<FakeWindow*>(std::as_const(*this).window(windowID));
}

ShareableContent FakeDesktop::shareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly) const {
    ShareableContent content;
    std::map<std::int32_t, CaptureApplicationRef> owners;
    for (const CaptureApplication& a : applications_) {
        // Names are cut as the real platform cuts them.
        CaptureApplication reported = a;
        reported.applicationName = text::boundedName(a.applicationName);
        reported.bundleIdentifier = text::boundedName(a.bundleIdentifier);
        auto ref = std::make_shared<const CaptureApplication>(std::move(reported));
        // The map keeps its own reference, so the windows below share the very object listed in
        // the content.
        owners.emplace(a.processID, ref);
        content.applications.push_back(std::move(ref));
    }
    for (const CaptureDisplay& d : displays_) content.displays.push_back(std::make_shared<const CaptureDisplay>(d));
    for (const FakeWindow& w : windows_) {
        if (excludingDesktopWindows && w.layer < 0) continue;
        if (onScreenWindowsOnly && !w.isOnScreen) continue;
        CaptureWindow cw;
        cw.windowID = w.windowID;
        if (w.title) cw.title = text::boundedName(*w.title);
        cw.frame = w.frame;
        cw.windowLayer = w.layer;
        cw.isOnScreen = w.isOnScreen;
        cw.isActive = w.isActive;
        if (w.ownerProcessID) {
            auto it = owners.find(*w.ownerProcessID);
            // An owner number with no registered application leaves the window without an owner,
            // but it is still listed.
            if (it != owners.end()) cw.owningApplication = it->second;
        }
        content.windows.push_back(std::make_shared<const CaptureWindow>(std::move(cw)));
    }
    return content;
}

SharedImage FakeDesktop::contentImage(const FakeWindow& window) const {
    auto it = imageCache_.find(window.windowID);
    // updateWindow can change the content without touching the cache, so an entry counts only
    // while its stored content equals the window's. Moving or resizing a window keeps its picture.
    if (it != imageCache_.end() && it->second.first == window.content) return it->second.second;
    SharedImage image = makeContentImage(window.content);
    imageCache_[window.windowID] = {window.content, image};
    return image;
}

}  // namespace qm
