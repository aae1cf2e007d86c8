// Our windows never hold pixels they did not draw: read through Composite the moment the server
// has mapped, grown or re-created one, before the program has had a turn to paint, a window shows
// its own background colour and nothing of the window below it.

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

#include "Platform/Qt/QtManagedWindow.h"
#include "Platform/Qt/QtScreens.h"

namespace qm {
namespace {

constexpr std::uint32_t kBelow = 0xC2189A;  // the window under ours
constexpr std::uint32_t kOwn = 0x102030;    // our window's background
constexpr std::uint32_t kPainted = 0x2080C0;  // what it paints

// A window whose palette gives one colour and whose painting another.
class PaintedWindow : public QWidget {
  public:
    explicit PaintedWindow(Qt::WindowFlags flags) : QWidget(nullptr, flags) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor(QRgb(kOwn)));
        setPalette(palette);
    }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(QRgb(kPainted))); }
};

void pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <typename T>
std::unique_ptr<T, decltype(&std::free)> own(T* p) {
    return {p, &std::free};
}

xcb_connection_t* qtConnection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Waits until the server has handled everything the connection sent.
void roundTrip(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// A reader of other programs' windows, as a meeting application is: it redirects every top-level
// window through Composite and reads their pixmaps.
class Reader {
  public:
    Reader() {
        c_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        free(xcb_composite_query_version_reply(c_, xcb_composite_query_version(c_, 0, 4), nullptr));
        xcb_composite_redirect_subwindows(c_, root_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        // The window below, over the whole screen.
        below_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {kBelow, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, below_, root_, 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, below_);
        roundTrip(c_);
    }
    ~Reader() {
        xcb_destroy_window(c_, below_);
        xcb_disconnect(c_);  // the redirection goes with the connection
    }

    // Pixels of the window's pixmap that are the colour below: 0xRRGGBB compared.
    struct Count {
        long below = 0, own = 0, painted = 0, total = 0;
    };
    Count read(xcb_window_t window) {
        Count count;
        auto geometry = own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
        if (!geometry) return count;
        const xcb_pixmap_t pixmap = xcb_generate_id(c_);
        xcb_composite_name_window_pixmap(c_, window, pixmap);
        auto image = own(xcb_get_image_reply(
            c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, geometry->width, geometry->height, ~0u),
            nullptr));
        xcb_free_pixmap(c_, pixmap);
        if (!image) return count;
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        count.total = long(geometry->width) * geometry->height;
        for (long i = 0; i < count.total; ++i) {
            const std::uint32_t p = pixels[i] & 0xffffffu;
            count.below += p == kBelow;
            count.own += p == kOwn;
            count.painted += p == kPainted;
        }
        return count;
    }

  private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_window_t below_;
};

TEST(WindowBackgroundOnXvfbTest, MappedGrownAndRecreatedWindowsShowTheirOwnColourBeforeTheyPaint) {
    Reader reader;
    PaintedWindow widget(Qt::Window | Qt::FramelessWindowHint);
    widget.setGeometry(200, 150, 600, 400);
    auto managed = std::make_shared<QtManagedWindow>(&widget, std::make_shared<QtScreens>());

    // No event is handled between the step and the read, so nothing of ours has painted.
    const auto expectOwnColour = [&](QWidget& window, const char* step, long expectedTotal) {
        roundTrip(qtConnection());
        const Reader::Count count = reader.read(static_cast<xcb_window_t>(window.windowHandle()->winId()));
        EXPECT_EQ(count.total, expectedTotal) << step;
        EXPECT_EQ(count.below, 0) << step << ": the window holds the screen below it";
        // What it painted before a growth stays; the rest is its background.
        EXPECT_EQ(count.own + count.painted, count.total) << step;
        // Then it paints, under the same X window.
        pump(200);
        EXPECT_EQ(reader.read(static_cast<xcb_window_t>(window.windowHandle()->winId())).painted, expectedTotal)
            << step << ": it did not paint afterwards";
    };
    widget.show();
    expectOwnColour(widget, "first map", 600 * 400);

    widget.resize(900, 700);
    expectOwnColour(widget, "grown", 900 * 700);

    // A level changed while shown puts a new X window behind the widget at the next hide and show.
    auto before = widget.windowHandle()->winId();
    managed->setLevel(WindowLevel::floating);
    managed->orderOut();
    managed->orderFrontRegardless();
    ASSERT_NE(widget.windowHandle()->winId(), before);
    expectOwnColour(widget, "re-created after a level change", 900 * 700);
    EXPECT_TRUE(widget.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)) << "the level is kept";

    // And a window made before its level was set, as the preview panel is.
    PaintedWindow panel(Qt::Tool | Qt::FramelessWindowHint);
    panel.setGeometry(1000, 100, 520, 293);
    panel.winId();
    auto panelWindow = std::make_shared<QtManagedWindow>(&panel, std::make_shared<QtScreens>());
    panelWindow->setLevel(WindowLevel::floating);
    panel.show();
    expectOwnColour(panel, "made before its level", 520 * 293);
}

}  // namespace
}  // namespace qm
