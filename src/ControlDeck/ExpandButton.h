#pragma once

#include <QAbstractButton>

namespace qm {

// The chevron of an application card: a 28 × 28 circle with "chevron.down" or "chevron.right", or,
// for an application without windows, an empty space of the very same size so that the checkboxes
// of every card line up.
class ExpandButton : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int kSize = 28;

    explicit ExpandButton(QWidget* parent = nullptr);

    void setState(bool isExpanded, bool isVisible);
    bool isExpanded() const { return isExpanded_; }
    bool isShown() const { return isShown_; }
    QSize sizeHint() const override { return {kSize, kSize}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    bool isExpanded_ = false;
    bool isShown_ = true;
};

}  // namespace qm
