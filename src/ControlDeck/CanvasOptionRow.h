#pragma once

#include <QAbstractButton>

namespace qm {

// A plain button of the canvas popover: a check mark, a title and, for a row, a subtitle that wraps,
// on a rounded card that shows whether it is selected. A swatch has no subtitle and centres its line.
class CanvasOptionRow : public QAbstractButton {
    Q_OBJECT

  public:
    CanvasOptionRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QString title() const { return title_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int textWidth(int width) const;
    int subtitleHeight(int width) const;

    QString title_;
    QString subtitle_;
    bool selected_ = false;
};

}  // namespace qm
