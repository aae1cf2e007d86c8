#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "ControlDeck/ActivePopover.h"
#include "ControlDeck/ControlDeckPresenter.h"
#include "ControlDeck/DeckPopoverContext.h"
#include "ControlDeck/Kit/PopoverWindow.h"
#include "Runtime/Subscription.h"

class QGridLayout;
class QVBoxLayout;

namespace qm {

class CoalescedSync;
class CompactTileButton;
class ControlDeckHeader;
class PopoverHost;
class SimpleNoticeView;

// What the control window's root gives the deck.
struct ControlDeckEnvironment {
    // The view model, the registry and the notification centre; also what popover contents get.
    DeckPopoverContext popoverContext;
    std::function<void()> onTogglePreviewWindow;
    // The application's terminate path (terminating flag first, pending save flushed, then quit).
    std::function<void()> terminate;
};

// The whole content of the control window: status header, ten tiles and, when something needs the
// user, a notice card. It keeps only which popover is open and whether the quit alert shows; the rest
// is the view model's and the registry's state, synced into the widgets once per change burst.
//
// Fit: the header keeps its height; the two tile rows share what the window leaves after the
// paddings, the header, the gaps and (when shown) the notice at its natural height, each row at most
// 68. At 170 without a notice the rows are 55 high; at 290 with a notice they are 68.
class SimpleControlDeckView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 520;
    static constexpr int kCompactHeight = 170;
    static constexpr int kExpandedHeight = 290;

    explicit SimpleControlDeckView(ControlDeckEnvironment environment, QWidget* parent = nullptr);
    ~SimpleControlDeckView() override;

    std::optional<ActivePopover> activePopover() const { return activePopover_; }
    bool showsQuitConfirmation() const { return quitAlert_ != nullptr; }

    // A tap sets, never toggles.
    void showPopover(ActivePopover popover);
    // The platform's report that this popover went away; only clears the state while it is current.
    void popoverDidDismiss(ActivePopover popover);
    void closePopovers();
    void togglePanicHide();
    void toggleCaptureArea();
    void requestPermission();
    void showQuitConfirmation();

    static PopoverSize popoverSize(ActivePopover popover, const MainViewModel& viewModel);

    CompactTileButton* tile(DeckTile tile) const { return tiles_[static_cast<std::size_t>(tile)]; }
    ControlDeckHeader* header() const { return header_; }
    // Present while a notice shows.
    SimpleNoticeView* noticeView() const;
    QMessageBox* quitAlert() const { return quitAlert_; }
    PopoverHost* popoverHost() const { return host_; }
    int tileHeight() const;
    // The sync, now; tests and the benchmark call it.
    void syncNow();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void sync();
    void fitTiles();
    void applyActivePopover();
    QWidget* anchorFor(ActivePopover popover) const;

    ControlDeckEnvironment environment_;
    std::optional<ActivePopover> activePopover_;
    ControlDeckHeader* header_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::array<CompactTileButton*, kDeckTileCount> tiles_{};
    SimpleNoticeView* notice_ = nullptr;
    PopoverHost* host_ = nullptr;
    CoalescedSync* sync_ = nullptr;
    QPointer<QMessageBox> quitAlert_;
    Subscription closePopoversObserver_;
};

}  // namespace qm
