/*
 * Alternates between the hand-run loop and Qt's event queue, since work in one can post to the
 * other, and turns widgets into images that tests can sample.
 */
#include "UiSupport/WidgetPump.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace qm::test {

void settle(ManualRunLoop& loop) {
    // The limit of 100 rounds keeps jobs that go on posting each other from hanging a test.
    // Pending jobs are looked at after Qt's events, because handlers may have posted more.
    for (int round = 0; round < 100; ++round) {
        const std::size_t jobs = loop.runUntilIdle();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (jobs == 0 && loop.pendingJobs() == 0) return;
    }
}

bool settleUntil(ManualRunLoop& loop, const std::function<bool()>& cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        settle(loop);
        // The condition is tested before the deadline, so it gets at least one try and one after
        // the last sleep.
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        // The sleep gives worker threads time to post their results.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void settleFor(ManualRunLoop& loop, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        settle(loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    settle(loop);
}

QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // Areas the widget leaves unpainted stay magenta and stand out in checks and screenshots.
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

QColor pixelAt(const QImage& image, int x, int y) {
    QColor c = image.pixelColor(x, y);
    c.setAlpha(255);
    return c;
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

void saveScreenshot(const QImage& image, const QString& folder, const char* name) {
    QDir().mkpath(folder);
    image.save(folder + QStringLiteral("/") + QString::fromUtf8(name) + QStringLiteral(".png"));
}

}  // namespace qm::test
