#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "UiSupport/WidgetPump.h"
#include "Windows/PaintCache.h"

namespace qm {
namespace {

using test::pixelAt;

// Fills itself, edge to edge, in its colour through the cache.
class Swatch : public QWidget {
  public:
    QColor colour = Qt::red;
    PaintCache cache;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        cache.draw(painter, *this, [this](QPainter& p) { p.fillRect(rect(), colour); });
    }
};

TEST(PaintCacheTest, ThePictureIsMadeAgainForANewSizeAndAfterInvalidation) {
    Swatch swatch;
    swatch.resize(10, 10);
    EXPECT_EQ(pixelAt(test::render(swatch), 9, 9), QColor(Qt::red));

    // Larger: the new edge is painted, not left from the smaller picture.
    swatch.resize(30, 20);
    const QImage larger = test::render(swatch);
    EXPECT_EQ(pixelAt(larger, 29, 19), QColor(Qt::red));
    EXPECT_EQ(pixelAt(larger, 15, 10), QColor(Qt::red));

    swatch.colour = Qt::blue;
    swatch.cache.invalidate();
    EXPECT_EQ(pixelAt(test::render(swatch), 29, 19), QColor(Qt::blue));
}

}  // namespace
}  // namespace qm
