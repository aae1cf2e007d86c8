/*
 * Runs the control deck as a loop: tiles and header controls change the view model, the registry
 * or the open popover, and sync() copies the resulting state back into the widgets. Changes to the
 * watched values go through one CoalescedSync, so handlers need not refresh the display
 * themselves. Popovers take a separate path: showPopover(), closePopovers() and
 * popoverDidDismiss() set activePopover_, then applyActivePopover() brings the host into line with
 * it. The view model and registry must be non-null, while the notification centre and the two
 * environment callbacks may be absent.
 */
#include "ControlDeck/SimpleControlDeckView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ControlDeck/CaptureAreaPill.h"
#include "ControlDeck/CompactTileButton.h"
#include "ControlDeck/ControlDeckHeader.h"
#include "ControlDeck/DeckPopoverContents.h"
#include "ControlDeck/DeckStatusIcon.h"
#include "ControlDeck/Kit/CoalescedSync.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/PopoverHost.h"
#include "ControlDeck/MenuIconButton.h"
#include "ControlDeck/SimpleNoticeView.h"
#include "Runtime/NotificationCenter.h"
#include "Services/WindowRegistry.h"
#include "ViewModels/MainViewModel.h"

namespace qm {
namespace {

// fitTiles() subtracts these same values from the window height, so the layout and the calculation
// have to use the same constants.
constexpr int kTopPadding = 8;
constexpr int kSidePadding = 12;
constexpr int kBottomPadding = 4;
constexpr int kStackSpacing = 7;
constexpr int kGridSpacing = 8;

// Tells popover tiles from action tiles. The constructor uses nullopt to pick a direct action for
// preview, panic and quit, so a new tile without a popover also needs a branch there, or it ends
// up asking to quit.
std::optional<ActivePopover> popoverOf(DeckTile tile) {
    switch (tile) {
        case DeckTile::sources: return ActivePopover::sources;
        case DeckTile::display: return ActivePopover::display;
        case DeckTile::frame: return ActivePopover::frame;
        case DeckTile::mode: return ActivePopover::mode;
        case DeckTile::canvas: return ActivePopover::canvas;
        case DeckTile::presets: return ActivePopover::presets;
        case DeckTile::camera: return ActivePopover::camera;
        case DeckTile::preview:
        case DeckTile::panic:
        case DeckTile::quit: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

SimpleControlDeckView::SimpleControlDeckView(ControlDeckEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(kSidePadding, kTopPadding, kSidePadding, kBottomPadding);
    column_->setSpacing(kStackSpacing);

    header_ = new ControlDeckHeader(this);
    column_->addWidget(header_);

    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(kGridSpacing);
    grid_->setVerticalSpacing(kGridSpacing);
    for (std::size_t i = 0; i < kDeckTileCount; ++i) {
        // The loop index doubles as the DeckTile value, so the enum must run from 0 without gaps.
        // tile() and the state list in sync() rely on the same order.
        const auto which = static_cast<DeckTile>(i);
        std::function<void()> action;
        if (auto popover = popoverOf(which)) {
            action = [this, p = *popover] { showPopover(p); };
        } else if (which == DeckTile::preview) {
            action = [this] {
                if (environment_.onTogglePreviewWindow) environment_.onTogglePreviewWindow();
            };
        } else if (which == DeckTile::panic) {
            action = [this] { togglePanicHide(); };
        } else {
            action = [this] { showQuitConfirmation(); };
        }
        // Created with an empty state; the syncNow() at the end of the constructor supplies the
        // real one.
        auto* tile = new CompactTileButton({}, std::move(action), this);
        // Only tiles that open a popover are marked, along with the info button below; preview,
        // panic and quit are left unmarked.
        if (popoverOf(which)) PopoverHost::markKeepsPopover(tile);
        tiles_[i] = tile;
        // Five tiles per row: index 7 lands in row 1, column 2.
        grid_->addWidget(tile, int(i / 5), int(i % 5));
    }
    for (int c = 0; c < 5; ++c) {
        grid_->setColumnStretch(c, 1);
        // Five columns of 80 and four gaps of 8 need 432, which fits the 496 left of the 520
        // minimum width after the side paddings.
        grid_->setColumnMinimumWidth(c, 80);
    }
    column_->addLayout(grid_);

    // One stretch above and one below the notice centre it in the spare height. While it is
    // hidden, they merely keep the tiles at the top.
    column_->addStretch(1);
    notice_ = new SimpleNoticeView(
        {}, [this] { requestPermission(); },
        [this] {
            if (auto& vm = environment_.popoverContext.viewModel) vm->permissionManager()->openSystemSettings();
        },
        this);
    notice_->hide();
    column_->addWidget(notice_);
    column_->addStretch(1);

    host_ = new PopoverHost(this);
    // The host reports the integer key it was opened with, which is the ActivePopover value cast
    // in applyActivePopover().
    connect(host_, &PopoverHost::dismissed, this,
            [this](int key) { popoverDidDismiss(static_cast<ActivePopover>(key)); });
    PopoverHost::markKeepsPopover(header_->infoButton());
    connect(header_->infoButton(), &QAbstractButton::clicked, this, [this] { showPopover(ActivePopover::info); });
    connect(header_->captureAreaPill(), &QAbstractButton::clicked, this, [this] { toggleCaptureArea(); });
    // Uses clicked, which setChecked() does not emit, so a sync cannot come back as a user change.
    // Saving is requested only when the value really differs.
    connect(header_->alwaysOnTopBox(), &QCheckBox::clicked, this, [this](bool on) {
        auto& vm = environment_.popoverContext.viewModel;
        if (vm->isAlwaysOnTop().get() == on) return;
        vm->isAlwaysOnTop() = on;
        vm->schedulePersistence();
    });

    if (environment_.popoverContext.notifications) {
        closePopoversObserver_ =
            environment_.popoverContext.notifications->observe(kClosePopoversNotification, [this] { closePopovers(); });
    }

    const auto& vm = *environment_.popoverContext.viewModel;
    const auto& registry = *environment_.popoverContext.registry;
    // Each value that sync() displays should be watched here; one that is read but not watched
    // would stay stale until another changes.
    sync_ = new CoalescedSync(this, [this] { sync(); });
    sync_->watch(vm.streamStatus());
    sync_->watch(vm.permissionState());
    sync_->watch(vm.discoveryErrorMessage());
    sync_->watch(vm.policy());
    sync_->watch(vm.selectedDisplayID());
    sync_->watch(vm.displays());
    sync_->watch(vm.presets());
    sync_->watch(vm.activePresetID());
    sync_->watch(vm.outputFrameMode());
    sync_->watch(vm.outputContentMode());
    sync_->watch(vm.canvasBackground());
    sync_->watch(vm.cameraOverlay());
    sync_->watch(vm.isPanicHidden());
    sync_->watch(vm.isAlwaysOnTop());
    sync_->watch(registry.isPreviewVisible());
    sync_->watch(registry.outputPresentation());
    sync_->watch(registry.visibleKinds());
    setMinimumWidth(kWidth);
    // Has to come last: sync() uses the header, tiles, notice and popover host created above.
    sync_->syncNow();
}

SimpleControlDeckView::~SimpleControlDeckView() {
    // The observer's callback holds a bare this, so it is cancelled before the members go away.
    closePopoversObserver_.cancel();
    // The alert is a child of the top-level window, not of this view, so it would otherwise
    // outlive the view.
    if (quitAlert_) quitAlert_->deleteLater();
}

// isHidden() reports the notice's own flag, so a notice that is due is returned even while the
// window itself is not on screen.
SimpleNoticeView* SimpleControlDeckView::noticeView() const { return notice_->isHidden() ? nullptr : notice_; }

void SimpleControlDeckView::syncNow() { sync_->syncNow(); }

// Reads everything afresh, so it can run at any time and any number of times. The notice is
// settled before fitTiles(), which takes its height into account.
void SimpleControlDeckView::sync() {
    const MainViewModel& vm = *environment_.popoverContext.viewModel;
    const WindowRegistry& registry = *environment_.popoverContext.registry;
    const StreamStatus status = vm.streamStatus().get();
    header_->statusIcon()->setStatusColor(ControlDeckPresenter::statusColor(status));
    header_->titleLabel()->setText(QString::fromStdString(ControlDeckPresenter::statusTitle(status)));
    header_->subtitleLabel()->setText(QString::fromStdString(
        ControlDeckPresenter::statusSubtitle(vm.permissionState().get(), vm.sourceSummary())));
    header_->captureAreaPill()->setPresentation(registry.outputPresentation().get());
    if (header_->alwaysOnTopBox()->isChecked() != vm.isAlwaysOnTop().get()) {
        // Keeps this programmatic change from emitting signals such as toggled.
        QSignalBlocker block(header_->alwaysOnTopBox());
        header_->alwaysOnTopBox()->setChecked(vm.isAlwaysOnTop().get());
    }

    const auto states = ControlDeckPresenter::tiles(vm, registry);
    for (std::size_t i = 0; i < kDeckTileCount; ++i) tiles_[i]->setState(states[i]);

    const auto notice =
        ControlDeckPresenter::currentNotice(vm.permissionState().get(), vm.discoveryErrorMessage().get(), status);
    if (notice) notice_->setNotice(*notice);
    // Acts only on a mismatch: hidden with a notice due, or shown with none. The text was set just
    // before, so the card does not appear with old content.
    if (notice_->isHidden() == notice.has_value()) notice_->setVisible(notice.has_value());
    fitTiles();

    // The presets popover's height depends on how many presets exist, so adding or deleting one
    // while it is open must resize it.
    if (activePopover_ == ActivePopover::presets) host_->resize(popoverSize(ActivePopover::presets, vm));
    host_->refreshLevel();
}

// fitTiles() gives all tiles one height, so the first stands for the rest.
int SimpleControlDeckView::tileHeight() const { return tiles_[0]->height(); }

// Shares the remaining height between the two tile rows. With a header 33 high and no notice, a
// height of 170 leaves 170 - 8 - 4 - 33 - 7 - 8 = 110, so each row gets 55. Runs after each resize
// and each sync, since the window and the notice both affect the result.
void SimpleControlDeckView::fitTiles() {
    const int inner = width() - 2 * kSidePadding;
    int noticeHeight = 0;
    if (!notice_->isHidden()) {
        const int h = notice_->heightForWidth(inner);
        // heightForWidth() gives -1 for a widget whose height does not depend on its width; the
        // size hint is used then.
        noticeHeight = h > 0 ? h : notice_->sizeHint().height();
        if (notice_->height() != noticeHeight) notice_->setFixedHeight(noticeHeight);
        // Added after the card's height is fixed, so that the gap counts against the tiles without
        // enlarging the card.
        noticeHeight += kStackSpacing;
    }
    const int room = height() - kTopPadding - kBottomPadding - header_->height() - kStackSpacing - kGridSpacing -
                     noticeHeight;
    // The lower bound turns negative room in a very short window into 0. Halving drops an odd
    // pixel: 111 also gives 55.
    const int rowHeight = std::clamp(room / 2, 0, CompactTileButton::kHeight);
    for (auto* tile : tiles_) {
        // Setting a fixed height triggers new layout work, so unchanged tiles are skipped.
        if (tile->height() != rowHeight) tile->setFixedHeight(rowHeight);
    }
}

void SimpleControlDeckView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTiles();
}

void SimpleControlDeckView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(ThemeColor::windowBackground, this));
}

// Only sources and presets have a set height; the others leave it as nullopt. The preset height is
// calculated from the built-in and custom counts and rounded to a whole pixel.
PopoverSize SimpleControlDeckView::popoverSize(ActivePopover popover, const MainViewModel& vm) {
    switch (popover) {
        case ActivePopover::sources: return {392, 440, 0};
        case ActivePopover::display: return {288, std::nullopt, 10};
        case ActivePopover::frame: return {236, std::nullopt, 10};
        case ActivePopover::mode: return {236, std::nullopt, 10};
        case ActivePopover::canvas: return {340, std::nullopt, 12};
        case ActivePopover::presets: {
            const double h = ControlDeckPresenter::presetsPopoverHeight(vm.builtInPresets().size(),
                                                                        vm.customPresets().size());
            return {388, int(std::lround(h)), 12};
        }
        case ActivePopover::camera: return {340, std::nullopt, 12};
        case ActivePopover::info: return {332, std::nullopt, 12};
    }
    return {300, std::nullopt, 12};
}

QWidget* SimpleControlDeckView::anchorFor(ActivePopover popover) const {
    switch (popover) {
        case ActivePopover::sources: return tile(DeckTile::sources);
        case ActivePopover::presets: return tile(DeckTile::presets);
        case ActivePopover::mode: return tile(DeckTile::mode);
        case ActivePopover::display: return tile(DeckTile::display);
        case ActivePopover::frame: return tile(DeckTile::frame);
        case ActivePopover::canvas: return tile(DeckTile::canvas);
        case ActivePopover::camera: return tile(DeckTile::camera);
        case ActivePopover::info: return header_->infoButton();
    }
    return nullptr;
}

// Showing the popover that is already open changes nothing, and another one replaces it, because
// applyActivePopover() compares keys.
void SimpleControlDeckView::showPopover(ActivePopover popover) {
    activePopover_ = popover;
    applyActivePopover();
}

void SimpleControlDeckView::popoverDidDismiss(ActivePopover popover) {
    // A late report about a popover that has since been replaced must not close its successor. If
    // display closes because frame was opened, activePopover_ is already frame and the report is
    // ignored.
    if (activePopover_ != popover) return;
    activePopover_.reset();
    applyActivePopover();
}

void SimpleControlDeckView::closePopovers() {
    // Cleared before the host closes, so a dismissal reported during close() finds no match in
    // popoverDidDismiss() and stops there.
    activePopover_.reset();
    applyActivePopover();
}

void SimpleControlDeckView::applyActivePopover() {
    if (!activePopover_) {
        host_->close();
        return;
    }
    const ActivePopover popover = *activePopover_;
    // Leaves content that is already open in place, with whatever state it holds, instead of
    // rebuilding it.
    if (host_->openKey() == int(popover)) return;
    // Works on a copy, so the onSelect set here does not leak into the stored environment. The
    // QPointer lets content that outlives the deck call it without effect.
    DeckPopoverContext context = environment_.popoverContext;
    QPointer<SimpleControlDeckView> self(this);
    context.onSelect = [self] {
        if (self) self->closePopovers();
    };
    host_->open(int(popover), anchorFor(popover), popoverSize(popover, *environment_.popoverContext.viewModel),
                [&] { return makeDeckPopoverContent(popover, context); });
}

void SimpleControlDeckView::togglePanicHide() {
    auto& vm = *environment_.popoverContext.viewModel;
    // The flag is flipped before the capture update is requested, so that the update works from
    // the new value. The tile follows through the watch on isPanicHidden.
    vm.isPanicHidden() = !vm.isPanicHidden().get();
    vm.scheduleCaptureUpdate();
}

void SimpleControlDeckView::toggleCaptureArea() {
    auto& registry = *environment_.popoverContext.registry;
    if (registry.isShowing(ManagedWindowKind::output)) {
        registry.hide(ManagedWindowKind::output);
    } else {
        registry.show(ManagedWindowKind::output, true);
    }
}

void SimpleControlDeckView::requestPermission() {
    environment_.popoverContext.viewModel->permissionManager()->requestAccess();
}

void SimpleControlDeckView::showQuitConfirmation() {
    // One alert at a time; further requests while it is open are dropped.
    if (quitAlert_) return;
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quit Quillomere?"),
                                  QStringLiteral("Quit Quillomere?"), QMessageBox::NoButton, window());
    alert->setInformativeText(
        QStringLiteral("Are you sure you want to quit Quillomere? Any active screen sharing session will be stopped."));
    QPushButton* quit = alert->addButton(QStringLiteral("Quit"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(cancel);
    // Cancel is both the default and the escape button, so pressing Return or Escape does not quit
    // by accident.
    alert->setEscapeButton(cancel);
    alert->setWindowModality(Qt::WindowModal);
    quitAlert_ = alert;
    QPointer<SimpleControlDeckView> self(this);
    // Compares the clicked button while the alert still exists, since deleteLater() postpones
    // destruction to the event loop. quitAlert_ is cleared before terminate runs, so the deck no
    // longer reports an open confirmation by then.
    connect(alert, &QMessageBox::finished, this, [self, alert, quit] {
        const bool quitting = alert->clickedButton() == quit;
        alert->deleteLater();
        if (!self) return;
        self->quitAlert_ = nullptr;
        if (quitting && self->environment_.terminate) self->environment_.terminate();
    });
    // open() returns immediately, so the answer arrives only through the finished handler above.
    alert->open();
}

}  // namespace qm
