#include <gtest/gtest.h>

#include <QPalette>
#include <QWidget>
#include <vector>

#include "UiSupport/WidgetPump.h"
#include "Windows/OutputFrameOverlay.h"

namespace qm {
namespace {

using test::near;
using test::pixelAt;
using test::render;

// The rings over a mid-grey window: what each ring adds to the grey at points of every edge.
class OutputFrameOverlayTest : public ::testing::Test {
  protected:
    OutputFrameOverlayTest() {
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, QColor(128, 128, 128));
        host.setPalette(palette);
        host.setAutoFillBackground(true);
        overlay = new OutputFrameOverlay(&host);
    }
    void resize(int width, int height) {
        host.resize(width, height);
        overlay->setGeometry(host.rect());
    }

    struct Probe {
        int x, y, grey;
    };
    static void expectGreys(const QImage& image, const std::vector<Probe>& probes) {
        for (const auto& p : probes) {
            SCOPED_TRACE(::testing::Message() << "at " << p.x << "," << p.y);
            EXPECT_TRUE(near(pixelAt(image, p.x, p.y), QColor(p.grey, p.grey, p.grey), 2))
                << pixelAt(image, p.x, p.y).red();
        }
    }
    // White at 0.24 fading to 0.08 from top to bottom, then black at 0.34, then white at 0.04.
    static std::vector<Probe> probesFor(int w, int h) {
        return {
            {w / 2, 0, 158}, {0, h / 2, 143}, {w - 1, h / 2, 143}, {w / 2, h - 1, 138},
            {w / 2, 1, 84}, {1, h / 2, 84}, {w - 2, h / 2, 84}, {w / 2, h - 2, 84},
            {w / 2, 2, 133}, {2, h / 2, 133}, {w - 3, h / 2, 133}, {w / 2, h - 3, 133},
            {3, h / 2, 128}, {w / 2, h / 2, 128}, {w / 2, 3, 128}, {w - 4, h - 4, 128},
        };
    }

    QWidget host;
    OutputFrameOverlay* overlay = nullptr;
};

TEST_F(OutputFrameOverlayTest, TheRingsFollowTheSizeAndAPartialRepaintDrawsThemAlike) {
    for (const QSize size : {QSize(400, 300), QSize(200, 100), QSize(1280, 780)}) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        resize(size.width(), size.height());
        const QImage whole = render(host);
        expectGreys(whole, probesFor(size.width(), size.height()));

        // A band across the middle, as a frame under the overlay repaints it: the side rings in it
        // come out as in the whole picture.
        const QRect band(0, size.height() / 3, size.width(), size.height() / 3);
        QImage part(host.size(), QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::magenta);
        host.render(&part, band.topLeft(), QRegion(band));
        for (int y = band.top(); y <= band.bottom(); y += 7) {
            for (const int x : {0, 1, 2, 3, size.width() - 4, size.width() - 3, size.width() - 2, size.width() - 1}) {
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << "at " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace qm
