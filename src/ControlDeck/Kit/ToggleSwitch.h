#pragma once

// A painted on/off switch: a checkable QAbstractButton, 32 × 18 (small: 26 × 15), accent-filled
// track when on. React to clicked(bool) (user only); set state under a QSignalBlocker.
//
// Use:
//   auto* mirror = new ToggleSwitch(this);
//   connect(mirror, &ToggleSwitch::clicked, this, [this](bool on) { ... });
//   { QSignalBlocker block(mirror); mirror->setChecked(config.isMirrored); }

#include <QAbstractButton>

namespace qm {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ToggleSwitch(QWidget* parent = nullptr, bool small = false);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool small_;
};

}  // namespace qm
