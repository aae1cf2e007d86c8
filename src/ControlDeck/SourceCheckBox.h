#pragma once

#include <QCheckBox>
#include <QString>

namespace qm {

// The source list's checkbox: small, its label only its accessible name ("Show" or "Hide"), and a
// click never flips it by itself: it reports clicked() and shows what the model says on the next
// sync, so a click always toggles the rule the model holds, not what the box happened to show.
class SourceCheckBox : public QCheckBox {
    Q_OBJECT

  public:
    explicit SourceCheckBox(QWidget* parent = nullptr);

    // Programmatic, under a signal blocker.
    void setState(bool checked, const QString& label);

  protected:
    void nextCheckState() override {}
};

}  // namespace qm
