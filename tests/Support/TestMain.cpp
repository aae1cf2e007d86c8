#include <gtest/gtest.h>

#include "Support/LogCapture.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests must never write to the real journal; each test can install its own capture on top.
    qm::test::installQuietLogSink();
    return RUN_ALL_TESTS();
}
