#pragma once

// The chrome of one popover: a frameless Qt::Tool top-level parented to the control window, an
// opaque rounded body with an arrow on the edge that faces its anchor, shaped with a mask (there is
// no compositor to blend translucent pixels), holding one content widget at a fixed width inside the
// padding. PopoverHost creates, places and deletes it; views never make one themselves.

#include <QPointer>
#include <QWidget>
#include <optional>

namespace qm {

struct PopoverSize {
    int width = 0;                  // the content's fixed width
    std::optional<int> height;      // the content's fixed height, else its own height for that width
    int padding = 0;                // on every side of the content
};

class PopoverWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kArrowHeight = 8;
    static constexpr int kArrowHalfWidth = 9;
    static constexpr int kCornerRadius = 10;
    static constexpr int kScreenMargin = 4;

    enum class ArrowEdge { bottom, top };  // bottom: the body hangs above the anchor

    PopoverWindow(QWidget* controlWindow, QWidget* content, PopoverSize size);

    QWidget* content() const { return content_; }
    const PopoverSize& popoverSize() const { return size_; }
    // Takes effect at the next place().
    void setPopoverSize(PopoverSize size);
    ArrowEdge arrowEdge() const { return arrowEdge_; }
    // The arrow's tip in global coordinates.
    QPoint arrowTip() const;
    // The body above the anchor's top edge with the arrow at its middle, below it when there is no room
    // above, clamped into the available geometry of the anchor's screen.
    void place(const QRect& anchorGlobal);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int contentHeight(int maximum) const;
    QRect bodyRect() const;
    void applyMask();

    QPointer<QWidget> content_;
    PopoverSize size_;
    ArrowEdge arrowEdge_ = ArrowEdge::bottom;
    int arrowX_ = 0;  // in window coordinates
};

}  // namespace qm
