/*
 * Sets up the source list's small fixed-size checkbox and lets a sync write its state and
 * accessible name.
 */
#include "ControlDeck/SourceCheckBox.h"

#include <QSignalBlocker>

#include "ControlDeck/Kit/Theme.h"

namespace qm {

SourceCheckBox::SourceCheckBox(QWidget* parent) : QCheckBox(parent) {
    setFont(Theme::smallControlFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

void SourceCheckBox::setState(bool checked, const QString& label) {
    // setChecked would emit toggled(); blocked, a sync cannot pass for a change by the user.
    const QSignalBlocker blocker(this);
    if (isChecked() != checked) setChecked(checked);
    if (accessibleName() != label) setAccessibleName(label);
}

}  // namespace qm
