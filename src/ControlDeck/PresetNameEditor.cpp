/*
 * Builds the name editor's widgets once and refreshes them from a PresetEditorState. Edits travel
 * outwards through the three callbacks, and the new state comes back through setState; the widget
 * itself decides nothing about names. Until the first setState the title, note and commit button
 * have no text, so the owner should call it before showing the editor.
 */
#include "ControlDeck/PresetNameEditor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/KitButton.h"
#include "ControlDeck/Kit/SymbolView.h"
#include "ControlDeck/PresetEditorState.h"

namespace qm {

PresetNameEditor::PresetNameEditor(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(5);
    symbol_ = new SymbolView({}, 12, ThemeColor::primary, this);
    title_ = new ElidedLabel(1, this);
    title_->setTextStyle(Theme::font(TextStyle::caption, QFont::DemiBold), ThemeColor::primary);
    cancel_ = new KitButton(QStringLiteral("Cancel"), KitButton::Style::plain, this);
    cancel_->setTint(ThemeColor::secondary);
    titleRow->addWidget(symbol_, 0, Qt::AlignVCenter);
    // The title takes the spare width, which keeps Cancel at the right edge.
    titleRow->addWidget(title_, 1, Qt::AlignVCenter);
    titleRow->addWidget(cancel_, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);

    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("Preset name"));
    field_->setFont(Theme::font(TextStyle::body));
    column->addWidget(field_);

    note_ = new ElidedLabel(0, this);
    note_->setTextStyle(Theme::font(TextStyle::caption), ThemeColor::secondary);
    column->addWidget(note_);

    auto* commitRow = new QHBoxLayout;
    // The stretch pushes the commit button to the right.
    commitRow->addStretch(1);
    commit_ = new KitButton(QString(), KitButton::Style::prominent, this);
    commitRow->addWidget(commit_);
    column->addLayout(commitRow);

    // textEdited fires for the user's typing and not for setText, so a draft written by setState
    // is not reported back as an edit.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { actions_.edited(text); });
    // Return takes the same path as the button but still fires while the button is disabled, so
    // the receiver must refuse a bad name itself, as PresetEditorState::commitDraft does.
    connect(field_, &QLineEdit::returnPressed, this, [this] { actions_.commit(); });
    connect(commit_, &QAbstractButton::clicked, this, [this] { actions_.commit(); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { actions_.cancel(); });
}

void PresetNameEditor::setState(const PresetEditorState& state) {
    symbol_->setSymbol(state.editorSymbol(), ThemeColor::primary);
    title_->setText(QString::fromStdString(state.editorTitle()));
    const QString draft = QString::fromStdString(state.draftTitle());
    // Writing equal text would still move the cursor to the end and drop the undo history, which
    // would disturb typing in the middle of a name.
    if (field_->text() != draft) {
        // Keeps textChanged from reaching listeners for a change the user didn't make.
        const QSignalBlocker blocker(field_);
        field_->setText(draft);
    }
    // Read once, so the error flag, the note, its colour and the button agree with each other.
    const auto message = state.validationMessage();
    showsError_ = message.has_value();
    note_->setText(QString::fromStdString(message ? *message : state.helpText()));
    note_->setThemeColor(message ? ThemeColor::red : ThemeColor::secondary);
    const QString commitTitle = QString::fromStdString(state.commitTitle());
    if (commit_->text() != commitTitle) {
        commit_->setText(commitTitle);
        // "Create" and "Save Name" differ in width, so the layout is told to ask for the size
        // again.
        commit_->updateGeometry();
    }
    commit_->setEnabled(!message);
}

// A parent paints before its children, so the card lies behind the controls. Colours are looked up
// on each paint, so a repaint is enough to pick up a changed theme.
void PresetNameEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CardPainter::paint(painter, QRectF(rect()), 12, Theme::color(ThemeColor::primary, this, 0.045),
                       Theme::color(ThemeColor::primary, this, 0.08));
}

}  // namespace qm
