#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "ControlDeck/CameraPopoverModel.h"

class QLabel;
class QSlider;

namespace qm {

class ElidedLabel;

// The margin card: a slider row for each edge that applies to the position (0 to 120 in steps of 1),
// or the note that the centre has none.
class CameraMarginSliders : public QWidget {
    Q_OBJECT

  public:
    using OnChange = std::function<void(CameraMarginEdge edge, double value)>;
    explicit CameraMarginSliders(OnChange onChange, QWidget* parent = nullptr);

    // Writes the configuration into the rows; a slider being dragged keeps its own value.
    void sync(const CameraOverlayConfiguration& configuration);

    // For tests: the titles of the rows shown, in order, and their value texts.
    QStringList shownRowTitles() const;
    QString valueText(CameraMarginEdge edge) const;
    QSlider* slider(CameraMarginEdge edge) const;
    bool showsCenterNote() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Row {
        QWidget* widget = nullptr;
        QSlider* slider = nullptr;
        ElidedLabel* value = nullptr;
        const char* title = "";
    };
    OnChange onChange_;
    std::array<Row, 4> rows_{};
    ElidedLabel* centerNote_ = nullptr;
};

}  // namespace qm
