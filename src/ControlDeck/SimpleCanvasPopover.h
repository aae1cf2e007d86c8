#pragma once

#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>

class QLabel;

namespace qm {

class CameraCard;
class CanvasDropZone;
class CanvasOptionRow;
class CoalescedSync;
class ElidedLabel;
class ImageFilePicker;
class KitButton;
class MainViewModel;

// The canvas popover's content: the output content mode and, for sanitized output, the background
// swatches, the custom image row and its card with the open panel and the drop zone. It stays open
// after a choice; every change goes through the main view model.
class SimpleCanvasPopover : public QWidget {
    Q_OBJECT

  public:
    SimpleCanvasPopover(std::shared_ptr<MainViewModel> viewModel, std::shared_ptr<ImageFilePicker> imagePicker,
                        QWidget* parent = nullptr);

    void chooseImage();
    void importDroppedImage(const std::filesystem::path& file);

    // For tests.
    CanvasOptionRow* sanitizedRow() const { return contentRows_[0]; }
    CanvasOptionRow* fullDesktopRow() const { return contentRows_[1]; }
    QWidget* backgroundSection() const { return background_; }
    CanvasOptionRow* swatch(int index) const { return swatches_[static_cast<std::size_t>(index)]; }
    CanvasOptionRow* customImageRow() const { return customRow_; }
    QWidget* imageCard() const;
    QString imageNameText() const;
    KitButton* chooseImageButton() const { return chooseButton_; }
    CanvasDropZone* dropZone() const { return dropZone_; }

  private:
    void sync();

    std::shared_ptr<MainViewModel> viewModel_;
    std::shared_ptr<ImageFilePicker> imagePicker_;
    CoalescedSync* sync_ = nullptr;
    std::array<CanvasOptionRow*, 2> contentRows_{};
    QWidget* background_ = nullptr;
    std::array<CanvasOptionRow*, 3> swatches_{};
    CanvasOptionRow* customRow_ = nullptr;
    CameraCard* card_ = nullptr;
    ElidedLabel* imageName_ = nullptr;
    KitButton* chooseButton_ = nullptr;
    CanvasDropZone* dropZone_ = nullptr;
};

}  // namespace qm
