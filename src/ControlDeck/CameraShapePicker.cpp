/*
 * Builds a row of equally wide tiles, one for each camera shape, and reports a click through the
 * callback given at construction. The click handler leaves the highlight alone; setSelectedShape
 * stores the shape and tells each tile whether it is the chosen one. Shapes double as indexes into
 * the tile array, so their values have to run from 0 to 2.
 */
#include "ControlDeck/CameraShapePicker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/Theme.h"

namespace qm {

namespace {

constexpr int kGlyph = 32;

// One tile: the shape drawn as a glyph with its name below. Colours follow the chosen flag,
// geometry does not, so a change of selection needs a repaint but no new layout.
class ShapeTile : public QAbstractButton {
  public:
    ShapeTile(CameraShape shape, QWidget* parent) : QAbstractButton(parent), shape_(shape) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::fromUtf8(cameraShapeName(shape)));
        // The height is fixed once, from the name font at construction. Inside a constructor the
        // call resolves to this class's own sizeHint, which needs no other state.
        setFixedHeight(sizeHint().height());
    }
    void setChosen(bool chosen) {
        if (chosen_ == chosen) return;
        chosen_ = chosen;
        update();
    }
    QSize sizeHint() const override {
        const int name = QFontMetrics(nameFont()).height();
        // Margin, glyph, gap, name, margin: with a name line of 13 that gives 10 + 32 + 6 + 13 +
        // 10 = 71. paintEvent places the glyph and the name by the same numbers.
        return {60, 10 + kGlyph + 6 + name + 10};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = chosen_ ? Theme::color(ThemeColor::mint, this, 0.12)
                                    : Theme::color(ThemeColor::controlBackground, this);
        const QColor stroke = chosen_ ? Theme::color(ThemeColor::mint, this, 0.30)
                                      : Theme::color(ThemeColor::primary, this, 0.08);
        CardPainter::paint(painter, rect(), 12, fill, stroke);

        const QColor tint = Theme::color(chosen_ ? ThemeColor::mint : ThemeColor::secondary, this);
        // The 2-point outline stays inside the 32-point frame.
        const QRectF glyph = QRectF((width() - kGlyph) / 2.0, 10, kGlyph, kGlyph).adjusted(1, 1, -1, -1);
        QPainterPath path;
        switch (shape_) {
            case CameraShape::circle: path.addEllipse(glyph); break;
            case CameraShape::square: path.addRect(glyph); break;
            case CameraShape::roundedSquare: path.addRoundedRect(glyph, 8, 8); break;
        }
        // Filled before the outline is drawn, because the inner half of the 2-point pen overlaps
        // the fill and would otherwise be tinted over.
        painter.fillPath(path, Theme::withOpacity(tint, 0.30));
        painter.setPen(QPen(tint, 2));
        painter.drawPath(path);

        painter.setFont(nameFont());
        painter.setPen(chosen_ ? Theme::color(ThemeColor::mint, this) : Theme::color(ThemeColor::primary, this));
        // Starts at 10 + 32 + 6 = 48, just below the glyph and its gap.
        painter.drawText(QRect(0, 10 + kGlyph + 6, width(), QFontMetrics(nameFont()).height()), Qt::AlignHCenter,
                         QString::fromUtf8(cameraShapeName(shape_)));
    }

  private:
    static QFont nameFont() { return Theme::font(TextStyle::caption2, QFont::DemiBold); }

    CameraShape shape_;
    bool chosen_ = false;
};

}  // namespace

// Returns string literals, so the pointer stays valid for the whole run and must not be freed.
const char* cameraShapeName(CameraShape shape) {
    switch (shape) {
        case CameraShape::circle: return "Circle";
        case CameraShape::square: return "Square";
        case CameraShape::roundedSquare: return "Rounded";
    }
    return "";
}

CameraShapePicker::CameraShapePicker(std::function<void(CameraShape)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (CameraShape shape : kShapes) {
        auto* tile = new ShapeTile(shape, this);
        // Captures the shape by value, as the loop variable does not outlive the loop.
        connect(tile, &QAbstractButton::clicked, this, [this, shape] {
            if (onSelect_) onSelect_(shape);
        });
        layout->addWidget(tile, 1);
        tiles_[static_cast<std::size_t>(shape)] = tile;
    }
    setSelectedShape(selected_);
}

// Does not call onSelect_, so it can be called from within that callback without looping.
void CameraShapePicker::setSelectedShape(CameraShape shape) {
    selected_ = shape;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        static_cast<ShapeTile*>(tiles_[i])->setChosen(static_cast<CameraShape>(i) == shape);
    }
}

}  // namespace qm
