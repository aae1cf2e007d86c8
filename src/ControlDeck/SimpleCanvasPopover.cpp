/*
 * Builds the canvas popover once and afterwards only updates it. Clicks, picked files and dropped
 * files are handed to the view model, directly or through a helper, and no click handler touches a
 * widget's selected state. The view model's two watched values then trigger sync(), which marks
 * the matching rows and shows or hides the background section and the image card. The constructor
 * therefore has to create the widgets before its first sync, because sync() dereferences them
 * without null checks.
 */
#include "ControlDeck/SimpleCanvasPopover.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ControlDeck/CameraCard.h"
#include "ControlDeck/CanvasDropZone.h"
#include "ControlDeck/CanvasImageDrop.h"
#include "ControlDeck/CanvasOptionRow.h"
#include "ControlDeck/ImageFilePicker.h"
#include "ControlDeck/Kit/CoalescedSync.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/KitButton.h"
#include "ViewModels/MainViewModel.h"

namespace qm {

namespace {

struct ContentRow {
    OutputContentMode mode;
    const char* title;
    const char* subtitle;
};
// The order is fixed: sanitizedRow() returns index 0 and fullDesktopRow() index 1 of the widgets
// built from this table. The size must also match contentRows_, which holds 2.
constexpr std::array<ContentRow, 2> kContentRows{{
    {OutputContentMode::sanitized, "Sanitized Windows", "Only the selected apps and windows appear in Quillomere Output."},
    {OutputContentMode::fullDesktop, "Full Desktop",
     "Share the full selected display while still excluding Quillomere windows from the output."},
}};

struct Swatch {
    CanvasBackgroundMode mode;
    const char* title;
};
// customImage has no entry because it gets its own full-width row. A new swatch needs the size
// raised both here and in swatches_.
constexpr std::array<Swatch, 3> kSwatches{{{CanvasBackgroundMode::black, "Black"},
                                           {CanvasBackgroundMode::white, "White"},
                                           {CanvasBackgroundMode::gray, "Gray"}}};

// The label belongs to parent through Qt; the caller still has to add it to a layout. The text is
// decoded as UTF-8, so non-ASCII literals work.
ElidedLabel* label(const char* text, TextStyle style, QFont::Weight weight, ThemeColor color, int maxLines,
                   QWidget* parent) {
    auto* l = new ElidedLabel(maxLines, parent);
    l->setTextStyle(Theme::font(style, weight), color);
    l->setText(QString::fromUtf8(text));
    return l;
}

// Installs the layout on the widget, which must not have one yet, since a QWidget accepts only
// one. Margins are zeroed so that nested sections line up and gaps come from spacing alone.
QVBoxLayout* stack(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

SimpleCanvasPopover::SimpleCanvasPopover(std::shared_ptr<MainViewModel> viewModel,
                                         std::shared_ptr<ImageFilePicker> imagePicker, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), imagePicker_(std::move(imagePicker)) {
    auto* layout = stack(this, 14);

    auto* header = new QWidget(this);
    auto* headerLayout = stack(header, 3);
    headerLayout->addWidget(label("Canvas", TextStyle::subheadline, QFont::DemiBold, ThemeColor::primary, 1, header));
    headerLayout->addWidget(label("Choose whether Quillomere Output shows the full desktop or places isolated windows "
                                  "on a background canvas.",
                                  TextStyle::caption, QFont::Normal, ThemeColor::secondary, 0, header));
    layout->addWidget(header);

    auto* output = new QWidget(this);
    auto* outputLayout = stack(output, 8);
    outputLayout->addWidget(label("Output", TextStyle::caption, QFont::DemiBold, ThemeColor::secondary, 1, output));
    for (std::size_t i = 0; i < kContentRows.size(); ++i) {
        const ContentRow& row = kContentRows[i];
        contentRows_[i] = new CanvasOptionRow(QString::fromUtf8(row.title), QString::fromUtf8(row.subtitle), output);
        // The mode is copied into the lambda, so the handler does not depend on the loop variable.
        // It leaves the row unmarked; sync() does that once the view model's value has changed.
        connect(contentRows_[i], &QAbstractButton::clicked, this,
                [this, mode = row.mode] { viewModel_->setOutputContentMode(mode); });
        outputLayout->addWidget(contentRows_[i]);
    }
    layout->addWidget(output);

    // The swatches, custom row and card share this parent so that sync() can hide them in one call
    // when the output is the full desktop.
    background_ = new QWidget(this);
    auto* backgroundLayout = stack(background_, 10);
    backgroundLayout->addWidget(label("Background", TextStyle::caption, QFont::DemiBold, ThemeColor::secondary, 1, background_));
    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(8);
    for (std::size_t i = 0; i < kSwatches.size(); ++i) {
        swatches_[i] = new CanvasOptionRow(QString::fromUtf8(kSwatches[i].title), QString(), background_);
        connect(swatches_[i], &QAbstractButton::clicked, this,
                [this, mode = kSwatches[i].mode] { viewModel_->setCanvasBackgroundMode(mode); });
        // Equal stretch gives the three swatches the same share of the width whatever their
        // titles.
        swatchRow->addWidget(swatches_[i], 1);
    }
    backgroundLayout->addLayout(swatchRow);
    customRow_ = new CanvasOptionRow(QStringLiteral("Custom Image"),
                                     QStringLiteral("Place isolated windows over an image that you choose or drag in."),
                                     background_);
    // Works before an image has been chosen: the mode changes first, which reveals the card where
    // the image can be picked.
    connect(customRow_, &QAbstractButton::clicked, this,
            [this] { viewModel_->setCanvasBackgroundMode(CanvasBackgroundMode::customImage); });
    backgroundLayout->addWidget(customRow_);

    card_ = new CameraCard({ThemeColor::primary, 0.045, ThemeColor::primary, 0.08, 12}, background_);
    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    cardLayout->setSpacing(10);
    auto* cardTop = new QHBoxLayout;
    cardTop->setSpacing(8);
    auto* names = new QWidget(card_);
    auto* namesLayout = stack(names, 2);
    namesLayout->addWidget(label("Custom image", TextStyle::caption, QFont::DemiBold, ThemeColor::primary, 1, names));
    // Starts empty; the first sync() fills in the image name or the placeholder.
    imageName_ = label("", TextStyle::caption2, QFont::Normal, ThemeColor::secondary, 1, names);
    namesLayout->addWidget(imageName_);
    cardTop->addWidget(names, 1, Qt::AlignVCenter);
    cardTop->addSpacing(8);
    chooseButton_ = new KitButton(QStringLiteral("Choose Image"), KitButton::Style::prominent, card_);
    connect(chooseButton_, &QAbstractButton::clicked, this, [this] { chooseImage(); });
    cardTop->addWidget(chooseButton_, 0, Qt::AlignVCenter);
    cardLayout->addLayout(cardTop);
    dropZone_ = new CanvasDropZone([this](const std::filesystem::path& file) { importDroppedImage(file); }, card_);
    cardLayout->addWidget(dropZone_);
    backgroundLayout->addWidget(card_);
    layout->addWidget(background_);

    sync_ = new CoalescedSync(this, [this] { sync(); });
    sync_->watch(viewModel_->outputContentMode());
    sync_->watch(viewModel_->canvasBackground());
    // Runs last and at once, so the popover shows the current state when first displayed instead
    // of waiting for a change.
    sync_->syncNow();
}

// Defined here because converting CameraCard* to QWidget* needs the full class, which the header
// only forward-declares.
QWidget* SimpleCanvasPopover::imageCard() const { return card_; }

QString SimpleCanvasPopover::imageNameText() const { return imageName_->text(); }

// Without a picker the button does nothing. The callback holds its own shared_ptr to the view
// model and not this, so a file chosen after the popover has been destroyed can still be imported.
// The import's result is discarded here.
void SimpleCanvasPopover::chooseImage() {
    if (!imagePicker_) return;
    imagePicker_->pickImage(this, [viewModel = viewModel_](const std::filesystem::path& file) {
        (void)viewModel->importCanvasBackground(file);
    });
}

void SimpleCanvasPopover::importDroppedImage(const std::filesystem::path& file) {
    CanvasImageDrop::import(viewModel_, file);
}

// Copies the view model's state into the widgets and writes nothing back. For fullDesktop the
// second content row is selected and the background section hidden; for sanitized with gray, the
// first content row and the third swatch are selected and the card is hidden.
void SimpleCanvasPopover::sync() {
    const OutputContentMode mode = viewModel_->outputContentMode().get();
    const CanvasBackgroundSelection& canvas = viewModel_->canvasBackground().get();
    for (std::size_t i = 0; i < kContentRows.size(); ++i) contentRows_[i]->setSelected(kContentRows[i].mode == mode);
    background_->setVisible(mode == OutputContentMode::sanitized);
    // With customImage no swatch matches, so all three are cleared and only the custom row below
    // is marked.
    for (std::size_t i = 0; i < kSwatches.size(); ++i) swatches_[i]->setSelected(kSwatches[i].mode == canvas.mode);
    customRow_->setSelected(canvas.mode == CanvasBackgroundMode::customImage);
    // The card sits inside background_, so in full desktop mode it stays out of sight even when
    // this makes it visible.
    card_->setVisible(canvas.mode == CanvasBackgroundMode::customImage);
    imageName_->setText(canvas.imageDisplayName ? QString::fromStdString(*canvas.imageDisplayName)
                                                : QStringLiteral("No image selected yet"));
    // Hiding or showing the section and card changes the preferred height, so the parent layout is
    // told to ask for it again.
    updateGeometry();
}

}  // namespace qm
