/*
 * Feeds frames to a FrameScaler and holds its results, pixel for pixel, against the same frames
 * scaled or composed whole by scaleFrame and composeFrameInto. ScalerProbe turns the scaler's
 * callback into a blocking call, so a test hands in one frame and gets that frame's picture and
 * changed region back. The frames are linked by serial, previousSerial and changedSincePrevious,
 * and the scaler carries state from one to the next. The steps of a test therefore build on one
 * another: moving or dropping one alters what the following ones exercise.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Windows/FrameScaler.h"
#include "Windows/FrameScaling.h"

namespace qm {
namespace {

struct Result {
    std::uint64_t ticket;
    QImage scaled;
    QRegion changed;
};

// The scaler with its results queued for the test thread.
class ScalerProbe {
  public:
    // The callback only stores the result and wakes the waiter; the assertions run in the test
    // after scale() returns.
    ScalerProbe()
        : scaler_([this](std::uint64_t ticket, const Image*, QImage scaled, QRegion changed) {
              std::lock_guard lock(mutex_);
              results_.push_back({ticket, std::move(scaled), changed});
              ready_.notify_all();
          }) {}
    // Submits one frame and waits for one result, so results never pile up between calls. After
    // five seconds without one it returns an empty Result, whose null image the isNull assertions
    // turn into a failure instead of a hang.
    Result scale(SharedImage frame, QSize size, FrameBackdrop backdrop = {}) {
        scaler_.submit(++ticket_, std::move(frame), size, std::move(backdrop));
        std::unique_lock lock(mutex_);
        // The predicate looks at the queue, so a result that came in before the wait began is not
        // missed, and a spurious wakeup does not end the wait.
        if (!ready_.wait_for(lock, std::chrono::seconds(5), [this] { return !results_.empty(); })) return {};
        Result r = std::move(results_.front());
        results_.pop_front();
        return r;
    }
    FrameScaler& scaler() { return scaler_; }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Result> results_;
    std::uint64_t ticket_ = 0;
    // Declared last, so it is built after the mutex, condition and queue its callback uses, and
    // destroyed before them.
    FrameScaler scaler_;
};

// A picture in which every pixel differs from its neighbours, with `painted` rectangles in a colour
// of their own.
Image patterned(int width, int height, const std::vector<std::pair<PixelRect, std::uint32_t>>& painted) {
    Image image = Image::make(width, height);
    // The factors make neighbours differ while staying repeatable: pixel (1, 0) is 0xff001eef and
    // (0, 0) is 0xff000000. Two frames thus differ only where rectangles were painted.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, 0xff000000u | ((std::uint32_t(x) * 7919u + std::uint32_t(y) * 104729u) & 0xffffffu));
    // Painted in list order, so a later rectangle covers an earlier one. Nothing is clipped here:
    // rectangles have to lie inside the image.
    for (const auto& [r, colour] : painted)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) image.setPixel(x, y, colour);
    return image;
}

// The rectangles of a QRegion do not overlap, so their sum counts no pixel twice.
int area(const QRegion& region) {
    int sum = 0;
    for (const QRect& r : region) sum += r.width() * r.height();
    return sum;
}

// Gives "x,y" of the first unequal pixel, row by row, or an empty string for equal images, so a
// failed EXPECT_EQ prints the place.
std::string firstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return std::to_string(x) + "," + std::to_string(y);
    return {};
}

// Each step is a frame: what it paints over the pattern, what it says of its predecessor, and whether
// the test still holds the result before it, as a view still showing it does.
TEST(FrameScalerTest, AFrameScaledWhereItChangedComesOutAsIfScaledWhole) {
    struct Step {
        const char* what;
        std::vector<std::pair<PixelRect, std::uint32_t>> painted;
        bool followsTheLastFrame;
        bool holdsThePreviousResult;
        QSize size;
        bool expectsWhole;
        // A pixel between changes far apart, which is no part of what is reported changed.
        std::optional<QPoint> between = std::nullopt;
    };
    // 640 x 360 to 427 x 241 is no whole ratio, so edges of changed rectangles land between
    // pixels: x 100 falls at 66.7. That is where partial scaling could differ from a whole one.
    const QSize shown(427, 241), other(300, 169);
    const std::vector<Step> steps = {
        {"the first frame", {}, false, false, shown, true},
        {"a window repainted", {{{100, 60, 200, 90}, 0xffff0000u}}, true, false, shown, false},
        {"another, while the last result is still shown", {{{100, 60, 200, 90}, 0xffff0000u}, {{500, 260, 120, 80}, 0xff00ff00u}},
         true, true, shown, false, QPoint(267, 134)},
        {"the first one again", {{{100, 60, 200, 90}, 0xff0000ffu}, {{500, 260, 120, 80}, 0xff00ff00u}}, true, false, shown,
         false, QPoint(267, 134)},
        {"both gone", {}, true, false, shown, false},
        {"one at the edge", {{{0, 0, 640, 7}, 0xffffff00u}}, true, false, shown, false},
        {"a frame that says nothing", {{{10, 10, 5, 5}, 0xff00ffffu}}, false, false, shown, true},
        {"another size", {{{10, 10, 5, 5}, 0xff00ffffu}}, true, false, other, true},
        {"back to the size shown", {{{10, 10, 5, 5}, 0xff00ffffu}}, true, false, shown, true},
        {"a small change", {{{10, 10, 5, 5}, 0xff00ffffu}, {{600, 340, 40, 20}, 0xffff00ffu}}, true, false, shown, false,
         QPoint(200, 120)},
    };
    ScalerProbe probe;
    std::vector<std::pair<PixelRect, std::uint32_t>> previous;
    std::uint64_t serial = 1000;
    QImage held, before;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.what);
        auto image = std::make_shared<Image>(patterned(640, 360, step.painted));
        image->serial = ++serial;
        if (step.followsTheLastFrame) {
            image->previousSerial = serial - 1;
            // What the last frame painted has changed too, as it now shows the pattern again.
            // "both gone" paints nothing, yet reports the two rectangles of the step before.
            for (const auto& [r, colour] : previous) image->changedSincePrevious.push_back(r);
            for (const auto& [r, colour] : step.painted) image->changedSincePrevious.push_back(r);
        }
        previous = step.painted;
        const Result result = probe.scale(image, step.size);
        ASSERT_FALSE(result.scaled.isNull());
        const QImage whole = scaleFrame(*image, QRectF(0, 0, 640, 360), step.size).convertToFormat(result.scaled.format());
        EXPECT_EQ(firstDifference(result.scaled, whole), "");
        if (step.expectsWhole) {
            EXPECT_EQ(result.changed, QRegion(QRect(QPoint(0, 0), step.size)));
        } else {
            // Whatever differs from the picture before lies in what is reported, and no more is.
            ASSERT_EQ(before.size(), result.scaled.size());
            // A view repaints just the reported region, so a differing pixel outside it would stay
            // stale on screen.
            for (int y = 0; y < before.height(); ++y)
                for (int x = 0; x < before.width(); ++x)
                    if (before.pixel(x, y) != result.scaled.pixel(x, y)) {
                        ASSERT_TRUE(result.changed.contains(QPoint(x, y))) << x << "," << y;
                    }
            EXPECT_LT(area(result.changed), step.size.width() * step.size.height());
            if (step.between) {
                EXPECT_FALSE(result.changed.contains(*step.between));
            }
        }
        // A deep copy: a plain assignment would share the result's pixels and make every step one
        // that holds the previous result.
        before = result.scaled.copy();
        const bool isNextHolding = i + 1 < steps.size() && steps[i + 1].holdsThePreviousResult;
        // Shares the pixels on purpose, so the next frame is scaled while the last result still
        // has another owner.
        held = isNextHolding ? result.scaled : QImage();
    }
}

// Sanitized frames are transparent wherever nothing is shared: the result is the frame laid over the
// canvas, also where only a part was drawn again and a pixel went from opaque to clear, and a new
// canvas (colour, image or where the frame sits on it) lays the whole frame again.
TEST(FrameScalerTest, OverTheCanvasAFrameComesOutAsIfComposedWhole) {
    QImage picture(500, 300, QImage::Format_ARGB32_Premultiplied);
    // Opaque blue above row 150; below it yellow, opaque on the left half and half clear on the
    // right. The format stores colours already multiplied by alpha, hence qPremultiply.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, y < 150 ? qRgb(20, 40, 200) : qPremultiply(qRgba(240, 220, 30, x < 250 ? 255 : 128)));
    // The last two differ only in the offset, so the final step shows that moving the frame is
    // enough to lay it whole.
    const FrameBackdrop white{Qt::white, {}, {}}, overImage{Qt::darkGreen, picture, {30, 20}},
        shifted{Qt::darkGreen, picture, {0, 40}};
    struct Step {
        const char* what;
        std::vector<std::pair<PixelRect, std::uint32_t>> painted;
        const FrameBackdrop* backdrop;
        bool expectsWhole;
    };
    const std::vector<Step> steps = {
        {"a clear frame with a window", {{{0, 0, 640, 360}, 0}, {{100, 60, 200, 90}, 0xffff0000u}}, &white, true},
        {"half of the window turns half clear",
         {{{0, 0, 640, 360}, 0}, {{100, 60, 100, 90}, 0x80800000u}, {{200, 60, 100, 90}, 0xffff0000u}}, &white, false},
        {"the window goes, another comes", {{{0, 0, 640, 360}, 0}, {{400, 200, 120, 80}, 0xff00ff00u}}, &white, false},
        {"the same on an image", {{{0, 0, 640, 360}, 0}, {{400, 200, 120, 80}, 0xff00ff00u}}, &overImage, true},
        {"a change on the image", {{{0, 0, 640, 360}, 0}, {{400, 200, 60, 80}, 0x40004000u}}, &overImage, false},
        {"the frame moved on the image", {{{0, 0, 640, 360}, 0}, {{400, 200, 60, 80}, 0x40004000u}}, &shifted, true},
    };
    ScalerProbe probe;
    const QSize shown(427, 241);
    std::vector<std::pair<PixelRect, std::uint32_t>> previous;
    std::uint64_t serial = 5000;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        auto image = std::make_shared<Image>(patterned(640, 360, step.painted));
        image->serial = ++serial;
        image->previousSerial = serial - 1;
        for (const auto& [r, colour] : previous) image->changedSincePrevious.push_back(r);
        // The full-size rectangle just clears the pattern, the same in each frame, so it is left
        // out; reporting it would mark the whole frame changed.
        for (const auto& [r, colour] : step.painted)
            if (r.width < 640) image->changedSincePrevious.push_back(r);
        previous = {};
        for (const auto& p : step.painted)
            if (p.first.width < 640) previous.push_back(p);
        const Result result = probe.scale(image, shown, *step.backdrop);
        ASSERT_FALSE(result.scaled.isNull());
        QImage whole(shown, QImage::Format_RGB32);
        ASSERT_TRUE(composeFrameInto(*image, whole, *step.backdrop));
        EXPECT_EQ(firstDifference(result.scaled, whole), "");
        // Checked both ways: "the same on an image" reports just one small rectangle but must come
        // back whole, because the canvas changed.
        EXPECT_EQ(result.changed == QRegion(QRect(QPoint(0, 0), shown)), step.expectsWhole);
    }
    // Where the frame is clear the canvas shows, where half clear a blend of both.
    auto clear = std::make_shared<Image>(patterned(640, 360, {{{0, 0, 640, 360}, 0}, {{0, 0, 320, 360}, 0x80800000u}}));
    clear->serial = ++serial;
    // At 640 x 360 with no offset, frame, picture and result pixels coincide. At (200, 200) red
    // 128 at half alpha lies over yellow (240, 220, 30), giving (248, 110, 15); x 600 is past the
    // 500 wide picture, so the plain colour shows.
    const QImage onImage = probe.scale(clear, QSize(640, 360), FrameBackdrop{Qt::darkGreen, picture, {0, 0}}).scaled;
    EXPECT_EQ(QColor(onImage.pixel(400, 50)), QColor(20, 40, 200));
    EXPECT_EQ(QColor(onImage.pixel(200, 200)), QColor(128 + 240 / 2, 220 / 2, 30 / 2));
    EXPECT_EQ(QColor(onImage.pixel(600, 50)), QColor(Qt::darkGreen));
}

TEST(FrameScalerTest, AfterForgettingTheNextFrameIsScaledWhole) {
    ScalerProbe probe;
    auto first = std::make_shared<Image>(patterned(64, 36, {}));
    first->serial = 1;
    ASSERT_FALSE(probe.scale(first, QSize(32, 18)).scaled.isNull());
    probe.scaler().forget();
    auto second = std::make_shared<Image>(patterned(64, 36, {{{0, 0, 64, 36}, 0xff123456u}}));
    second->serial = 2;
    // Names the first frame as predecessor, so apart from forget() this frame could be scaled in
    // part: about 2 x 2 pixels of 32 x 18, with the old pattern left in the rest.
    second->previousSerial = 1;
    second->changedSincePrevious = {{0, 0, 4, 4}};  // says less than changed: only a whole scaling is right now
    const Result result = probe.scale(second, QSize(32, 18));
    EXPECT_EQ(result.changed, QRegion(0, 0, 32, 18));
    EXPECT_EQ(firstDifference(result.scaled, scaleFrame(*second, QRectF(0, 0, 64, 36), QSize(32, 18))
                                                 .convertToFormat(result.scaled.format())),
              "");
}

}  // namespace
}  // namespace qm
