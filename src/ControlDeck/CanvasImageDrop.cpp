/*
 * Carries a dropped file from the main thread to a pool thread for the check and back again for
 * the import. The result reaches the caller through the callback alone.
 */
#include "ControlDeck/CanvasImageDrop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include "ControlDeck/CanvasDropCheck.h"
#include "Runtime/Logger.h"
#include "Services/PresetStore.h"
#include "ViewModels/MainViewModel.h"

namespace qm {

std::optional<std::filesystem::path> CanvasImageDrop::firstLocalFile(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        // Skips web addresses and other items that are not local files, so a mixed drop still
        // yields its first file.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) return std::filesystem::path(url.toLocalFile().toStdString());
    }
    return std::nullopt;
}

void CanvasImageDrop::import(std::shared_ptr<MainViewModel> viewModel, const std::filesystem::path& file,
                             std::function<void(bool imported)> onDone) {
    // Everything is captured by value, because import has returned by the time this runs; the
    // shared pointer keeps the view model alive until then.
    QThreadPool::globalInstance()->start([viewModel = std::move(viewModel), file, onDone = std::move(onDone)] {
        Status checked = checkDroppedImage(file, PresetStore::kMaxCanvasImageBytes);
        // Queued to the application object, so the import runs on that object's thread and depends
        // on no widget.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [viewModel, file, onDone, checked] {
                bool imported = false;
                if (checked) {
                    imported = viewModel->importCanvasBackground(file);
                } else {
                    // The very line of a failed import.
                    Logger("MainViewModel").error("Importing canvas background failed: " + checked.error().message);
                }
                if (onDone) onDone(imported);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace qm
