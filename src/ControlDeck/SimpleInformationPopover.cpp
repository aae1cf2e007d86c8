/*
 * Builds a read-only panel of label and value rows with explanatory sentences below, and keeps its
 * text in step with the view model. The constructor creates every label once; later refreshes only
 * replace text. Two static functions turn the view model's present state into plain strings, and
 * sync() copies those strings by index into the labels, so the position in each array decides the
 * place on screen. CoalescedSync joins the two ends: it watches the view model's state and runs
 * sync().
 */
#include "ControlDeck/SimpleInformationPopover.h"

#include <QFontMetrics>
#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ControlDeck/ControlDeckPresenter.h"
#include "ControlDeck/Kit/CoalescedSync.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/SymbolView.h"
#include "ViewModels/MainViewModel.h"

namespace qm {
namespace {

class Divider : public QWidget {
  public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The color is looked up at every paint and not stored, so a repaint picks up whatever the
        // theme gives for this widget at that time.
        painter.fillRect(rect(), Theme::color(ThemeColor::separator, this, 1.5));
    }
};

}  // namespace

SimpleInformationPopover::SimpleInformationPopover(std::shared_ptr<MainViewModel> viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(new SymbolView("shield.lefthalf.filled", 12, ThemeColor::primary, this), 0, Qt::AlignVCenter);
    auto* title = new ElidedLabel(1, this);
    title->setTextStyle(Theme::font(TextStyle::subheadline, QFont::DemiBold), ThemeColor::primary);
    title->setText(QStringLiteral("Current Session"));
    heading->addWidget(title, 1);
    stack->addLayout(heading);
    stack->addSpacing(10);
    stack->addWidget(new Divider(this));
    stack->addSpacing(6);

    // The index i ties three things together: the caption in kRowLabels, the label in values_ and
    // the string that rowValues() returns at that position. Row 0 is "Output" and row 7 is
    // "Stream".
    for (std::size_t i = 0; i < kRowLabels.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(12);
        auto* label = new ElidedLabel(1, this);
        label->setTextStyle(Theme::font(TextStyle::subheadline, QFont::Medium), ThemeColor::secondary);
        label->setText(QString::fromUtf8(kRowLabels[i]));
        // One width for all captions makes the values start at the same x: 72 plus the spacing of
        // 12 puts them 84 pixels in, however long the caption is.
        label->setFixedWidth(72);
        values_[i] = new ElidedLabel(0, this);
        values_[i]->setTextStyle(Theme::font(TextStyle::body), ThemeColor::primary);
        // Baselines of the first lines line up: the label's smaller text sits lower by the difference.
        const int drop = QFontMetrics(values_[i]->font()).ascent() - QFontMetrics(label->font()).ascent();
        auto* labelColumn = new QVBoxLayout;
        // With a value ascent of 15 and a caption ascent of 12 the caption moves down by 3. If the
        // caption's font had the larger ascent, the difference would be negative, and the clamp
        // leaves the caption at the top.
        labelColumn->setContentsMargins(0, std::max(0, drop), 0, 0);
        labelColumn->addWidget(label);
        // Takes up the spare height when the value wraps over several lines, so the caption stays
        // beside the first line.
        labelColumn->addStretch(1);
        row->addLayout(labelColumn);
        row->addWidget(values_[i], 1);
        stack->addLayout(row);
    }
    stack->addSpacing(10);

    auto* sentences = new QVBoxLayout;
    sentences->setSpacing(6);
    // Iterates by reference, because the new labels must land in the member array that sync()
    // writes to.
    for (auto& sentence : sentences_) {
        sentence = new ElidedLabel(0, this);
        sentence->setTextStyle(Theme::font(TextStyle::caption), ThemeColor::secondary);
        sentences->addWidget(sentence);
    }
    stack->addLayout(sentences);
    stack->addStretch(1);

    // Must come after both label arrays are filled: the syncNow() below runs sync(), which writes
    // to each of those labels.
    sync_ = new CoalescedSync(this, [this] { sync(); });
    // A row that starts to read other state needs a watch here too, or its text stays old until
    // something already watched changes.
    sync_->watch(viewModel_->outputContentMode());
    sync_->watch(viewModel_->policy());
    sync_->watch(viewModel_->outputFrameMode());
    sync_->watch(viewModel_->canvasBackground());
    sync_->watch(viewModel_->streamStatus());
    sync_->watch(viewModel_->selectedDisplayID());
    sync_->watch(viewModel_->displays());
    sync_->syncNow();
}

// The entries must stay in the order of kRowLabels. Each two-way choice tests one value and gives
// the second text for anything else.
std::array<std::string, 8> SimpleInformationPopover::rowValues(const MainViewModel& vm) {
    return {
        vm.outputContentMode().get() == OutputContentMode::fullDesktop ? "Full Desktop" : "Sanitized Windows",
        vm.policy()->mode == VisibilityMode::allowList ? "Allow List" : "Block List",
        vm.selectedDisplayName(),
        vm.outputFrameMode().get() == OutputFrameMode::screen ? "Screen" : "Dynamic",
        vm.canvasBackground()->displayLabel(),
        vm.sourceSummary(),
        vm.ruleCountText(),
        ControlDeckPresenter::statusTitle(vm.streamStatus().get()),
    };
}

std::array<std::string, 4> SimpleInformationPopover::explanations(const MainViewModel& vm) {
    std::string canvas;
    // There is no default case, so a mode without a case of its own would leave the canvas
    // sentence empty.
    switch (vm.canvasBackground()->mode) {
        case CanvasBackgroundMode::black: canvas = "Use a black canvas behind isolated windows."; break;
        case CanvasBackgroundMode::white: canvas = "Use a white canvas behind isolated windows."; break;
        case CanvasBackgroundMode::gray: canvas = "Use a neutral gray canvas behind isolated windows."; break;
        case CanvasBackgroundMode::customImage:
            canvas = "Place the isolated windows over a custom image that you choose.";
            break;
    }
    return {
        vm.outputContentMode().get() == OutputContentMode::fullDesktop
            ? "Share the full selected display while still excluding Quillomere windows from the output."
            : "Only the selected apps and windows appear in Quillomere Output.",
        vm.policy()->mode == VisibilityMode::blockList
            ? "Everything on the selected display appears except checked apps and windows."
            : "Only checked apps and windows appear in Quillomere Output.",
        vm.outputFrameMode().get() == OutputFrameMode::dynamic
            ? "Automatically crop the output to the outer bounds of the shared windows on the selected display."
            : "Use the full selected display as the output canvas.",
        canvas,
    };
}

void SimpleInformationPopover::syncNow() { sync_->syncNow(); }

void SimpleInformationPopover::sync() {
    // Rebuilds all the strings whichever value changed, so no update depends on knowing what
    // triggered it.
    const auto values = rowValues(*viewModel_);
    for (std::size_t i = 0; i < values.size(); ++i) values_[i]->setText(QString::fromStdString(values[i]));
    const auto sentences = explanations(*viewModel_);
    for (std::size_t i = 0; i < sentences.size(); ++i) sentences_[i]->setText(QString::fromStdString(sentences[i]));
}

}  // namespace qm
