/*
 * Leaves the focus alone when one of our windows has it; otherwise activates the first visible
 * plain window that accepts focus, passing over dialogs, popups and tool windows.
 */
#include "Platform/Qt/QtApplicationActivator.h"

#include <QApplication>
#include <QWidget>

namespace qm {

void QtApplicationActivator::activateIgnoringOtherApps() {
    if (QApplication::activeWindow()) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus) &&
            (w->windowType() == Qt::Window)) {
            w->activateWindow();
            return;
        }
    }
}

}  // namespace qm
