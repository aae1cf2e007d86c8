#pragma once

#include <QWidget>

class QCheckBox;

namespace qm {

class CaptureAreaPill;
class DeckStatusIcon;
class ElidedLabel;
class MenuIconButton;

// The deck's top row: status icon and texts, a flexible gap, the Capture Area pill, "Always on Top"
// and the info button. It shows what the deck writes into it; the deck wires the controls.
class ControlDeckHeader : public QWidget {
    Q_OBJECT

  public:
    explicit ControlDeckHeader(QWidget* parent = nullptr);

    DeckStatusIcon* statusIcon() const { return statusIcon_; }
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }
    CaptureAreaPill* captureAreaPill() const { return pill_; }
    QCheckBox* alwaysOnTopBox() const { return alwaysOnTop_; }
    MenuIconButton* infoButton() const { return info_; }

  private:
    DeckStatusIcon* statusIcon_;
    ElidedLabel* title_;
    ElidedLabel* subtitle_;
    CaptureAreaPill* pill_;
    QCheckBox* alwaysOnTop_;
    MenuIconButton* info_;
};

}  // namespace qm
