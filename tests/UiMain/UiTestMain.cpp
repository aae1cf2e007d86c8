#include <QApplication>
#include <gtest/gtest.h>

#include "Support/LogCapture.h"

int main(int argc, char** argv) {
    // Widget tests run offscreen unless the runner picked a platform (the Xvfb binary picks xcb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    qm::test::installQuietLogSink();
    return RUN_ALL_TESTS();
}
