#include "ControlDeck/CameraAccessPort.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace qm {

void ServiceCameraAccessPort::requestAccess(std::function<void(bool granted)> onMainThread) {
    service_->requestAccess([onMainThread = std::move(onMainThread)](bool granted) {
        // Queued even when the answer comes on the main thread, so the asker never re-enters itself.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [onMainThread, granted] { onMainThread(granted); }, Qt::QueuedConnection);
    });
}

}  // namespace qm
