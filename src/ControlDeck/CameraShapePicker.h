#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "Model/CameraShape.h"

namespace qm {

// Three tiles, circle, square and rounded, in that order; a click selects, also the chosen one again.
class CameraShapePicker : public QWidget {
    Q_OBJECT

  public:
    static constexpr std::array<CameraShape, 3> kShapes{CameraShape::circle, CameraShape::square,
                                                        CameraShape::roundedSquare};

    CameraShapePicker(std::function<void(CameraShape)> onSelect, QWidget* parent = nullptr);
    void setSelectedShape(CameraShape shape);
    CameraShape selectedShape() const { return selected_; }
    QWidget* tile(CameraShape shape) const { return tiles_[static_cast<std::size_t>(shape)]; }

  private:
    std::function<void(CameraShape)> onSelect_;
    CameraShape selected_ = CameraShape::circle;
    std::array<QWidget*, 3> tiles_{};
};

// "Circle", "Square", "Rounded".
const char* cameraShapeName(CameraShape shape);

}  // namespace qm
