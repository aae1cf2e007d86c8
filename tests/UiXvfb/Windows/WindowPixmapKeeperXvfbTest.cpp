#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <xcb/composite.h>
#include <xcb/xcb.h>

#include "Windows/WindowPixmapKeeper.h"

namespace qm {
namespace {

void pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class Solid : public QWidget {
  public:
    using QWidget::destroy;

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0x20, 0xc0, 0x60)); }
};

// Pixels of `window` that are not the widget's colour, read at once by a client of its own that
// redirects the window only now, as a meeting application that starts sharing does.
long foreignPixelsForANewReader(xcb_window_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return -1;
    xcb_composite_query_version_reply_t* version =
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr);
    std::free(version);
    xcb_composite_redirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_composite_name_window_pixmap(c, window, pixmap);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &free);
    long foreign = -1;
    if (g) {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> image(
            xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, g->width, g->height, ~0u),
                                nullptr),
            &free);
        if (image) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
            foreign = 0;
            for (int i = 0; i < g->width * g->height; ++i) foreign += (pixels[i] & 0xffffff) != 0x20c060;
        }
    }
    xcb_disconnect(c);
    return foreign;
}

// A window off every screen, painted long before anyone reads it: the first read of a reader that
// starts late holds the whole window, also after the X window was made anew.
TEST(WindowPixmapKeeperXvfbTest, AReaderThatStartsLateReadsTheWholeWindowAtOnce) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the xcb platform";
    Solid widget;
    widget.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    widget.setGeometry(2200, 1300, 640, 360);
    WindowPixmapKeeper keeper;
    for (const char* round : {"first window", "made anew"}) {
        SCOPED_TRACE(round);
        widget.show();
        keeper.keep(widget);
        pump(300);
        const auto window = static_cast<xcb_window_t>(widget.windowHandle()->winId());
        EXPECT_EQ(foreignPixelsForANewReader(window), 0);
        widget.hide();
        widget.destroy();
        pump(50);
    }
}

}  // namespace
}  // namespace qm
