/*
 * Describes Qt's screens to the core and flips rectangles and points between Qt's y-down
 * coordinates and the core's y-up ones. Every conversion hangs on the height of the first ordered
 * screen, read afresh on each call, so results from before and after a screen change don't mix.
 * Change notices come straight from Qt's signals and last as long as the returned Subscription.
 */
#include "Platform/Qt/QtScreens.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace qm {

QtScreens::QtScreens(std::shared_ptr<const Screens> displays) : displays_(std::move(displays)) {}

std::vector<QScreen*> QtScreens::orderedScreens() {
    std::vector<QScreen*> list;
    for (QScreen* s : QGuiApplication::screens()) list.push_back(s);
    // The screen at the capture origin first, as the capture side orders its displays.
    std::stable_partition(list.begin(), list.end(),
                          [](QScreen* s) { return s->geometry().topLeft() == QPoint(0, 0); });
    return list;
}

double QtScreens::firstScreenHeight() {
    const auto list = orderedScreens();
    return list.empty() ? 0 : list.front()->geometry().height();
}

// The y-up origin of a rectangle is its bottom edge: with a first screen 1080 high, y 100 and
// height 200 give 1080 - 300 = 780.
ScreenRect QtScreens::toScreenSpace(const QRect& rect) {
    const double h0 = firstScreenHeight();
    return ScreenRect{double(rect.x()), h0 - (rect.y() + rect.height()), double(rect.width()),
                      double(rect.height())};
}

QRect QtScreens::toQt(const ScreenRect& rect) {
    const double h0 = firstScreenHeight();
    // Each edge to its nearest pixel, so rectangles that share or keep a distance between edges
    // still do in whole pixels (a 292.5 high panel 4 above a window stays 4 above it).
    // Halves go up on both sides of zero, so a rectangle keeps its size wherever it lies.
    const auto nearest = [](double v) { return int(std::floor(v + 0.5)); };
    const int left = nearest(rect.x);
    const int right = nearest(rect.x + rect.width);
    const int top = nearest(h0 - (rect.y + rect.height));
    const int bottom = nearest(h0 - rect.y);
    // Width and height come from the rounded edges, not from rounding the size. On a 1080 high
    // screen, a panel at y 504 and 292.5 high has its top at 283.5, rounded to 284, and its bottom
    // at 576: 292 high, 4 above a window whose top is at 580.
    return QRect(left, top, right - left, bottom - top);
}

Point QtScreens::toScreenSpace(const QPoint& point) {
    return Point{double(point.x()), firstScreenHeight() - point.y()};
}

std::optional<ScreenInfo> QtScreens::info(const QScreen* screen) const {
    if (!screen) return std::nullopt;
    ScreenInfo info;
    info.localizedName = screen->name().toStdString();
    info.frame = toScreenSpace(screen->geometry());
    info.visibleFrame = toScreenSpace(screen->availableGeometry());
    // Rounded, so 59.94 gives 60, and at least 1 even if the reported rate is 0.
    info.maximumFramesPerSecond = std::max(1, int(std::lround(screen->refreshRate())));
    info.backingScaleFactor = screen->devicePixelRatio();
    if (displays_) {
        for (const auto& display : displays_->screens()) {
            // The names must match exactly and the first match wins; without one, displayNumber
            // keeps its default.
            if (display.localizedName == info.localizedName) {
                info.displayNumber = display.displayNumber;
                break;
            }
        }
    }
    return info;
}

Subscription QtScreens::subscribeToChanges(std::function<void()> handler) {
    // The context owns no data: it is the receiver of every connection below, so deleting it cuts
    // them all at once.
    auto* context = new QObject();
    // Each connection copies notify; the shared pointer lets all copies call one handler, with one
    // state.
    const auto notify = [shared = std::make_shared<std::function<void()>>(std::move(handler))] { (*shared)(); };
    const auto watch = [context, notify](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context, notify);
        QObject::connect(screen, &QScreen::availableGeometryChanged, context, notify);
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    // A new screen has to be watched as well, or its later geometry changes would go unreported.
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context, [watch, notify](QScreen* screen) {
        watch(screen);
        notify();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, context, notify);
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, context, notify);
    return Subscription([guard = QPointer<QObject>(context)] { delete guard.data(); });
}

std::vector<ScreenInfo> QtScreens::screens() const {
    std::vector<ScreenInfo> result;
    for (QScreen* s : orderedScreens()) {
        if (auto i = info(s)) result.push_back(std::move(*i));
    }
    return result;
}

std::optional<Size> QtScreens::displayPixelSize(std::uint32_t displayID) const {
    return displays_ ? displays_->displayPixelSize(displayID) : std::nullopt;
}

}  // namespace qm
