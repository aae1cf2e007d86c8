#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace qm {

class ElidedLabel;
class FittingScrollArea;

// A selection popover's body: a vertical scroll view holding the heading and, below it, the rows.
// Its height is what it holds, up to the screen.
class SimpleSelectionCard : public QWidget {
    Q_OBJECT

  public:
    SimpleSelectionCard(const QString& title, QWidget* parent = nullptr);

    // Where the rows go, in order.
    QVBoxLayout* rows() const { return rows_; }
    QString title() const;
    FittingScrollArea* scrollArea() const { return scroll_; }

  private:
    FittingScrollArea* scroll_;
    ElidedLabel* title_;
    QVBoxLayout* rows_;
};

}  // namespace qm
