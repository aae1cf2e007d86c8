#pragma once

// Drives widget tests built on the core's hand-run loop: runs the loop's jobs and Qt's events
// together, and reads what a widget paints.

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>

#include "Runtime/ManualRunLoop.h"

class QWidget;

namespace qm::test {

// Runs loop jobs and Qt events until neither has anything left to do now.
void settle(ManualRunLoop& loop);
// Settles repeatedly, waiting for posts from worker threads, until cond holds or two seconds pass.
bool settleUntil(ManualRunLoop& loop, const std::function<bool()>& cond);
// Settles for that much real time, so worker threads finish what they were given.
void settleFor(ManualRunLoop& loop, int milliseconds);
// The widget and its children as they paint now, one image pixel per point.
QImage render(QWidget& widget);
// The pixel at (x, y), opaque.
QColor pixelAt(const QImage& image, int x, int y);
// Colours match within a tolerance per channel (scaling and antialiasing blur edges).
bool near(const QColor& a, const QColor& b, int tolerance = 12);
// Writes the image as <name>.png under the test output folder of the test binary.
void saveScreenshot(const QImage& image, const QString& folder, const char* name);
#ifdef QM_TEST_OUTPUT_DIR
inline void saveScreenshot(const QImage& image, const char* name) {
    saveScreenshot(image, QStringLiteral(QM_TEST_OUTPUT_DIR), name);
}
#endif

}  // namespace qm::test
