/*
 * Lists custom and built-in presets as cards, with an inline name editor and a delete
 * confirmation. Card actions go straight to the view model, except rename and delete, which first
 * pass through state_. Changes in the view model reach sync() through the watches; state_ is not
 * watched, so code that changes it calls markDirty() itself. sync() then brings cards, count and
 * editor in line with both sources.
 */
#include "ControlDeck/SimplePresetPopover.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ControlDeck/Kit/CoalescedSync.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/KitButton.h"
#include "ControlDeck/PresetNameEditor.h"
#include "ViewModels/MainViewModel.h"

namespace qm {
namespace {

// A section title row: the title, a spacer and, for the custom section, the count.
QWidget* makeSection(QWidget* parent, const QString& title, ElidedLabel** count, QVBoxLayout** cards) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    auto* label = new ElidedLabel(1, section);
    label->setTextStyle(Theme::font(TextStyle::caption, QFont::DemiBold), ThemeColor::secondary);
    label->setText(title);
    titleRow->addWidget(label, 1);
    // Null means a section without a count, as for the built-in presets. The cards pointer has no
    // such option: it is written in every case and must be valid.
    if (count) {
        *count = new ElidedLabel(1, section);
        (*count)->setTextStyle(Theme::font(TextStyle::caption2), ThemeColor::secondary);
        (*count)->setAlignment(Qt::AlignRight);
        titleRow->addWidget(*count, 0);
    }
    column->addLayout(titleRow);
    *cards = new QVBoxLayout;
    (*cards)->setSpacing(10);
    column->addLayout(*cards);
    return section;
}

}  // namespace

// state_ is built from *model_, so model_ must stay declared before it in the class; the parameter
// has already been moved from by then.
SimplePresetPopover::SimplePresetPopover(std::shared_ptr<MainViewModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), state_(*model_) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so with the horizontal bar off the long
    // description wraps and does not run out of sight.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    auto* content = new QWidget(scroll_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new ElidedLabel(1, content);
    title->setTextStyle(Theme::font(TextStyle::subheadline, QFont::DemiBold), ThemeColor::primary);
    title->setText(QStringLiteral("Presets"));
    auto* description = new ElidedLabel(0, content);
    description->setTextStyle(Theme::font(TextStyle::caption), ThemeColor::secondary);
    description->setText(QStringLiteral("All presets start with nothing selected, use the Screen frame, and keep the "
                                        "default black canvas. Custom presets can be reordered."));
    texts->addWidget(title);
    texts->addWidget(description);
    header->addLayout(texts, 1);
    header->addSpacing(8);  // the least room before the button
    newPreset_ = new KitButton(QStringLiteral("New Preset"), KitButton::Style::bordered, content);
    newPreset_->setSymbol("plus");
    header->addWidget(newPreset_, 0, Qt::AlignTop);
    column->addLayout(header);

    // These callbacks use sync_, which is assigned only near the end of the constructor, so none
    // of them may run before that.
    editor_ = new PresetNameEditor(
        PresetNameEditor::Actions{
            [this](const QString& text) {
                state_.setDraftTitle(text.toStdString());
                sync_->markDirty();
            },
            [this] {
                state_.commitDraft();
                sync_->markDirty();
            },
            [this] {
                state_.resetEditor(false);
                sync_->markDirty();
            }},
        content);
    // Hidden explicitly, so that the first sync() that shows the editor sees a change from hidden
    // to visible and moves the focus to the name field.
    editor_->hide();
    column->addWidget(editor_);

    customSection_ = makeSection(content, QStringLiteral("Custom Presets"), &customCount_, &customLayout_);
    column->addWidget(customSection_);
    builtInSection_ = makeSection(content, QStringLiteral("Built-in Presets"), nullptr, &builtInLayout_);
    column->addWidget(builtInSection_);
    column->addStretch(1);
    // The scroll area takes ownership of the content here. Qt wants the content's layout in place
    // before this call, or the content may not show.
    scroll_->setWidget(content);

    connect(newPreset_, &QAbstractButton::clicked, this, [this] {
        state_.resetEditor(true);
        sync_->markDirty();
    });

    // Comes after the sections and the editor exist, because the syncNow() below fills them at
    // once.
    sync_ = new CoalescedSync(this, [this] { sync(); });
    sync_->watch(model_->presets());
    sync_->watch(model_->activePresetID());
    // The "Active" badge follows whether the session still equals the active preset.
    sync_->watch(model_->policy());
    sync_->watch(model_->selectedDisplayID());
    sync_->watch(model_->outputFrameMode());
    sync_->watch(model_->outputContentMode());
    sync_->watch(model_->canvasBackground());
    sync_->syncNow();
}

SimplePresetPopover::~SimplePresetPopover() = default;

PresetCardView* SimplePresetPopover::card(const std::string& id) const {
    // Custom cards are searched first, so they would win if an id were in both groups.
    if (PresetCardView* custom = customCards_.widget(id)) return custom;
    return builtInCards_.widget(id);
}

// The lambdas hold only this popover and receive the id at each call, so one set of actions fits
// any card.
PresetCardView::Actions SimplePresetPopover::cardActions() {
    return PresetCardView::Actions{
        [this](const std::string& id) { model_->applyPreset(id); },
        [this](const std::string& id) { model_->savePreset(id); },
        [this](const std::string& id) { model_->resetPreset(id); },
        [this](const std::string& id, bool downward) { model_->moveCustomPreset(id, downward); },
        [this](const std::string& id) { beginRename(id); },
        [this](const std::string& id) { requestDeletion(id); },
    };
}

void SimplePresetPopover::beginRename(const std::string& id) {
    for (const auto& preset : model_->presets().get()) {
        // The preset is looked up at the moment of the request; if its id is gone, the loop ends
        // and the editor stays as it was.
        if (preset.id != id) continue;
        state_.beginRename(preset);
        sync_->markDirty();
        return;
    }
}

void SimplePresetPopover::requestDeletion(const std::string& id) {
    // One confirmation at a time: a second request is ignored until the first box is destroyed,
    // when the QPointer becomes null by itself.
    if (alert_) return;
    const auto& presets = model_->presets().get();
    const auto found = std::find_if(presets.begin(), presets.end(), [&](const SharePreset& p) { return p.id == id; });
    // Leaves before state_ is touched, so an unknown id creates neither a pending deletion nor an
    // alert.
    if (found == presets.end()) return;
    // Has to precede the alert's connections, as the id they capture is read back from this
    // pending deletion.
    state_.requestDeletion(*found);

    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete Preset?"),
                                  QStringLiteral("Delete Preset?"), QMessageBox::NoButton, this);
    alert->setInformativeText(
        QStringLiteral("This only removes the custom preset. It does not change the current Quillomere session."));
    QPushButton* remove = alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel answers both Enter and Escape, so deleting takes a deliberate choice of the other
    // button.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    alert->setWindowModality(Qt::WindowModal);
    // The box reports its dismissal before the button's own click reaches us: the preset to delete is
    // the one named when the alert opened, not whatever is pending by the time Delete is handled.
    const std::string taken = state_.pendingDeletion()->id;
    connect(remove, &QAbstractButton::clicked, this, [this, taken] {
        state_.confirmDeletion(taken);
        sync_->markDirty();
    });
    // Fires however the box is closed, Delete included, so the cleanup is kept in one place. The
    // box is still emitting signals at this point, and the click on Delete may still have to be
    // handled, hence deleteLater() and not a direct delete.
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        state_.cancelDeletion();
        alert->deleteLater();
        sync_->markDirty();
    });
    alert_ = alert;
    // Returns at once and does not wait for an answer; the outcome arrives through the two
    // connections above.
    alert->open();
}

void SimplePresetPopover::sync() {
    // Read once per pass, so the cards of both sections are worked out against the same moment.
    const auto now = model_->wallClock()->now();
    const std::vector<SharePreset> customs = model_->customPresets();
    const std::vector<SharePreset> builtIns = model_->builtInPresets();
    const auto fill = [&](KeyedWidgets<std::string, PresetCardView>& cards, QVBoxLayout* layout,
                          const std::vector<SharePreset>& presets) {
        std::vector<std::string> ids;
        ids.reserve(presets.size());
        for (const auto& preset : presets) ids.push_back(preset.id);
        // The ids are passed in preset order. The first callback creates a card, the second fills
        // one; since content is set separately, a card can be refreshed without being made anew.
        cards.reconcile(
            layout, 0, ids, [&](const std::string&) { return new PresetCardView(cardActions(), layout->parentWidget()); },
            [&](const std::string& id, PresetCardView& widget) {
                // The callback receives only the id, so the preset is searched for again in the
                // list the ids came from.
                for (const auto& preset : presets) {
                    if (preset.id == id) {
                        widget.setContent(PresetCardContent::make(preset, *model_, customs, now));
                        return;
                    }
                }
            });
    };
    fill(customCards_, customLayout_, customs);
    fill(builtInCards_, builtInLayout_, builtIns);
    customSection_->setVisible(!customs.empty());
    customCount_->setText(QString::number(customs.size()));

    // Must be read before setVisible() changes it. isVisibleTo() ignores whether the popover
    // itself is on screen; isVisible() would be false while the popover is closed and make an open
    // editor look newly opened.
    const bool wasVisible = editor_->isVisibleTo(this);
    editor_->setVisible(state_.isEditorVisible());
    if (state_.isEditorVisible()) {
        editor_->setState(state_);
        // Focus moves only on the change from hidden to visible. Each edit of the draft marks the
        // sync dirty, so without the check every keystroke would set the focus again.
        if (!wasVisible) editor_->nameField()->setFocus();
    }
}

}  // namespace qm
