#pragma once

#include <QWidget>
#include <functional>

#include "ControlDeck/CanvasImageDrop.h"

namespace qm {

// The dashed drop target of the custom image card. Takes drags that carry a local file and hands the
// first such file to onDrop; highlighted while such a drag is over it.
class CanvasDropZone : public QWidget {
    Q_OBJECT

  public:
    explicit CanvasDropZone(std::function<void(const std::filesystem::path&)> onDrop, QWidget* parent = nullptr);
    bool isTargeted() const { return isTargeted_; }
    void setTargeted(bool targeted);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    std::function<void(const std::filesystem::path&)> onDrop_;
    bool isTargeted_ = false;
};

}  // namespace qm
