#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "Model/CameraPosition.h"

namespace qm {

// The three-by-three grid of overlay positions on its card; a click on a cell selects it, also the
// chosen one again.
class CameraPositionGrid : public QWidget {
    Q_OBJECT

  public:
    using Rows = std::array<std::array<CameraPosition, 3>, 3>;
    static constexpr Rows kRows{{{CameraPosition::topLeft, CameraPosition::top, CameraPosition::topRight},
                                 {CameraPosition::left, CameraPosition::center, CameraPosition::right},
                                 {CameraPosition::bottomLeft, CameraPosition::bottom, CameraPosition::bottomRight}}};

    CameraPositionGrid(std::function<void(CameraPosition)> onSelect, QWidget* parent = nullptr);
    void setSelectedPosition(CameraPosition position);
    CameraPosition selectedPosition() const { return selected_; }
    // The cell's button, for tests.
    QWidget* cell(CameraPosition position) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void(CameraPosition)> onSelect_;
    CameraPosition selected_ = CameraPosition::bottomRight;
    std::array<QWidget*, 9> cells_{};
};

// The symbol of a grid cell.
std::string_view cameraPositionSymbol(CameraPosition position);

}  // namespace qm
