#pragma once

// A vertical scroll area whose size hint is its content's height for the width it has, capped to
// maxHeight (default: the available height of its screen), so a popover can size itself to what it
// shows and scroll only when that does not fit.
//
// Use:
//   auto* scroll = new FittingScrollArea(this);
//   scroll->setContent(column);           // a widget with a layout
//   scroll->setMaximumContentHeight(400);

#include <QScrollArea>

namespace qm {

class FittingScrollArea : public QScrollArea {
    Q_OBJECT

  public:
    explicit FittingScrollArea(QWidget* parent = nullptr);

    void setContent(QWidget* content);
    void setMaximumContentHeight(int height);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int contentHeight(int width) const;
    int cap() const;

    int maximumContentHeight_ = 0;
};

}  // namespace qm
