#pragma once

#include <filesystem>
#include <functional>

class QWidget;

namespace qm {

// The open panel of the canvas popover: one image file, no folders. It never runs a nested event
// loop; the answer comes later, and only when the user chose a file (cancelling calls nothing).
class ImageFilePicker {
  public:
    virtual ~ImageFilePicker() = default;
    virtual void pickImage(QWidget* parent, std::function<void(const std::filesystem::path&)> onPicked) = 0;
};

// The toolkit's file dialog, opened with open().
class QtImageFilePicker final : public ImageFilePicker {
  public:
    void pickImage(QWidget* parent, std::function<void(const std::filesystem::path&)> onPicked) override;
};

}  // namespace qm
