/*
 * Builds a card of nine buttons, one for each camera position, and reports a click through the
 * callback given at construction. A click does not move the highlight by itself: that happens when
 * setSelectedPosition is called, which stores the value and hands each cell a chosen flag. The
 * numeric value of a position is also its index into the cell array, so the rows of the grid and
 * the enum have to cover the same nine values, 0 to 8.
 */
#include "ControlDeck/CameraPositionGrid.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/SymbolIcon.h"
#include "ControlDeck/Kit/Theme.h"

namespace qm {

namespace {

constexpr int kCellHeight = 42;

// One cell: an arrow or dot above a short label. It holds only its position and a chosen flag,
// which the grid sets from outside.
class PositionCell : public QAbstractButton {
  public:
    PositionCell(CameraPosition position, QWidget* parent) : QAbstractButton(parent), position_(position) {
        setFixedHeight(kCellHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        // The length is passed with the pointer, so the conversion does not rely on a terminating
        // null after the label.
        setAccessibleName(QString::fromUtf8(label(position).data(), int(label(position).size())));
    }
    void setChosen(bool chosen) {
        // The grid calls this on all nine cells for each selection; the early return limits
        // repaints to the cells whose flag really flips, two at most.
        if (chosen_ == chosen) return;
        chosen_ = chosen;
        update();
    }
    bool isChosen() const { return chosen_; }
    QSize sizeHint() const override { return {40, kCellHeight}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = chosen_ ? Theme::color(ThemeColor::mint, this) : Theme::color(ThemeColor::primary, this, 0.06);
        CardPainter::paint(painter, rect(), 8, fill, Qt::transparent, 0);
        const QColor ink = chosen_ ? Theme::color(ThemeColor::white, this) : Theme::color(ThemeColor::secondary, this);

        const QFont labelFont = Theme::systemFont(8, QFont::DemiBold);
        const int labelHeight = QFontMetrics(labelFont).height();
        // Symbol, gap and text line are centred as one block. With a text line of 10 the block is
        // 25 high, so in a cell of 42 it starts at (42 - 25) / 2 = 8.
        const int total = 12 + 3 + labelHeight;
        const int top = (height() - total) / 2;
        SymbolIcon::paint(painter, QRectF((width() - 12) / 2.0, top, 12, 12), cameraPositionSymbol(position_), ink);
        painter.setFont(labelFont);
        painter.setPen(ink);
        const QString text = QString::fromUtf8(label(position_).data(), int(label(position_).size()));
        // The 15 is the 12-point symbol plus the gap of 3 counted in total above; change them
        // together.
        const QRect textRect(2, top + 15, width() - 4, labelHeight);
        // One line at most.
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter,
                         QFontMetrics(labelFont).elidedText(text, Qt::ElideRight, textRect.width()));
    }

  private:
    CameraPosition position_;
    bool chosen_ = false;
};

}  // namespace

std::string_view cameraPositionSymbol(CameraPosition position) {
    switch (position) {
        case CameraPosition::topLeft: return "arrow.up.left";
        case CameraPosition::top: return "arrow.up";
        case CameraPosition::topRight: return "arrow.up.right";
        case CameraPosition::left: return "arrow.left";
        case CameraPosition::center: return "circle.fill";
        case CameraPosition::right: return "arrow.right";
        case CameraPosition::bottomLeft: return "arrow.down.left";
        case CameraPosition::bottom: return "arrow.down";
        case CameraPosition::bottomRight: return "arrow.down.right";
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return "";
}

CameraPositionGrid::CameraPositionGrid(std::function<void(CameraPosition)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const CameraPosition position = kRows[row][column];
            auto* cell = new PositionCell(position, this);
            // The position is captured by value because the loop variable is gone by the time of a
            // click. An empty callback is allowed and makes the click do nothing.
            connect(cell, &QAbstractButton::clicked, this, [this, position] {
                if (onSelect_) onSelect_(position);
            });
            layout->addWidget(cell, row, column);
            layout->setColumnStretch(column, 1);
            cells_[static_cast<std::size_t>(position)] = cell;
        }
    }
    // Has to come after the loops, since it dereferences each entry of cells_. It marks the
    // default position without calling the callback.
    setSelectedPosition(selected_);
}

void CameraPositionGrid::setSelectedPosition(CameraPosition position) {
    selected_ = position;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        // The array holds plain QWidget pointers because PositionCell is local to this source
        // file; the cast relies on the constructor storing nothing but PositionCell there.
        static_cast<PositionCell*>(cells_[i])->setChosen(static_cast<CameraPosition>(i) == position);
    }
}

QWidget* CameraPositionGrid::cell(CameraPosition position) const { return cells_[static_cast<std::size_t>(position)]; }

void CameraPositionGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    CardPainter::paint(painter, rect(), 12, Theme::color(ThemeColor::primary, this, 0.04),
                       Theme::color(ThemeColor::primary, this, 0.08));
}

}  // namespace qm
