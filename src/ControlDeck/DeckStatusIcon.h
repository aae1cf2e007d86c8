#pragma once

#include <QIcon>
#include <QWidget>

#include "ControlDeck/Kit/Theme.h"

namespace qm {

// The application's icon fitted into 30 × 30 with the status dot at its bottom-right corner (10 × 10,
// a 1.5 outline in the window background, 1 right and 1 down). Without an icon only the dot shows.
class DeckStatusIcon : public QWidget {
    Q_OBJECT

  public:
    explicit DeckStatusIcon(QWidget* parent = nullptr);
    void setStatusColor(ThemeColor color);
    ThemeColor statusColor() const { return color_; }
    void setApplicationIcon(const QIcon& icon);
    QSize sizeHint() const override { return {32, 32}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ThemeColor color_ = ThemeColor::secondary;
    QIcon icon_;
};

}  // namespace qm
