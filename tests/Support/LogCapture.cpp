/*
 * Installs a capturing sink and discards the previous one.
 */
#include "Support/LogCapture.h"

namespace qm::test {

void installQuietLogSink() { Logger::setSink(std::make_shared<CapturingLogSink>()); }

}  // namespace qm::test
