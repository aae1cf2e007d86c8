#pragma once

#include <QAbstractButton>

#include "Services/OutputWindowPresentation.h"

namespace qm {

// The header's chromeless pill: "Capture Area" (eye, blue) while the Output window is centred,
// "Hidden" (eye.slash, secondary on gray) while it is docked.
class CaptureAreaPill : public QAbstractButton {
    Q_OBJECT

  public:
    explicit CaptureAreaPill(QWidget* parent = nullptr);
    void setPresentation(OutputWindowPresentation presentation);
    OutputWindowPresentation presentation() const { return presentation_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    OutputWindowPresentation presentation_ = OutputWindowPresentation::docked;
};

}  // namespace qm
