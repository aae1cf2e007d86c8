#pragma once

#include <QList>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace qm {

class MainViewModel;

// Turns a drop on the canvas popover into an import. The first local file among the dropped items is
// checked on a worker thread (see checkDroppedImage), then imported on the main thread, also when the
// popover closed meanwhile; a refused file is logged as a failed import is.
class CanvasImageDrop {
  public:
    // The first dropped item that is a local file; none when there is none (the drop is not taken).
    static std::optional<std::filesystem::path> firstLocalFile(const QList<QUrl>& urls);

    // Returns at once. `onDone`, when given, runs on the main thread after the import or the refusal.
    static void import(std::shared_ptr<MainViewModel> viewModel, const std::filesystem::path& file,
                       std::function<void(bool imported)> onDone = {});
};

}  // namespace qm
