#pragma once

// Presents at most one popover for its owner (the control deck). The owner keeps which popover is open
// (its activePopover is the only source of truth) and asks the host to show or close; the host reports
// every dismissal with the key of the popover that went away, and the owner clears its state only when
// that key is still the one it holds, so the late dismissal of a replaced popover closes nothing.
//
// Dismissals: a mouse press in any of our windows outside the popover (presses inside it, in windows
// opened from it, and in popup windows such as combo lists and menus count as inside), except a press
// on an enabled widget marked with markKeepsPopover() (deck tiles that open popovers, the info
// button: their own action keeps or replaces the popover); Escape in the popover or the control
// window; the control window hiding; the anchor going away. Outside our windows: a press anywhere
// else (another application, the desktop, a window manager's frame), told by QtOutsidePresses without
// a grab, and the focus going to another application; both take effect when the buttons go up, and
// not when a drag from there entered the popover meanwhile (a file dropped on a drop zone), nor while
// a dialog of ours is modal. The popover follows the control window when it moves and stays on top
// while the control window is.
//
// Content is made by the factory each time a popover opens and deleted (deleteLater) when it closes,
// so drafts and expansions start fresh. A popover with a text field takes the keyboard when it opens,
// its first text field the focus.
//
// Use:
//   host_ = new PopoverHost(this);
//   connect(host_, &PopoverHost::dismissed, this, [this](int key) { if (active_ == key) active_.reset(); });
//   host_->open(key, tile, PopoverSize{288, std::nullopt, 10}, [=] { return new SimpleDisplayPopover(...); });
//   host_->close();                       // reports dismissed(key) as any dismissal does
//   PopoverHost::markKeepsPopover(tile);

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "ControlDeck/Kit/PopoverWindow.h"

namespace qm {

class QtOutsidePresses;

class PopoverHost : public QObject {
    Q_OBJECT

  public:
    explicit PopoverHost(QWidget* owner);
    ~PopoverHost() override;

    // Replaces an open popover (reporting its dismissal first); the same key already open is kept.
    void open(int key, QWidget* anchor, PopoverSize size, const std::function<QWidget*()>& makeContent);
    void close();

    std::optional<int> openKey() const { return key_; }
    PopoverWindow* window() const { return window_; }
    QWidget* content() const { return window_ ? window_->content() : nullptr; }
    void reposition();
    // Follows the control window's level again (after always-on-top changed).
    void refreshLevel() { applyLevel(); }
    // A new size for the open popover (its content changed how much it needs).
    void resize(PopoverSize size);

    static void markKeepsPopover(QWidget* widget);

  signals:
    void dismissed(int key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool isInsidePopover(QWidget* widget) const;
    bool keepsPopover(QWidget* widget) const;
    bool isOurWindow(QWidget* window) const;
    void applyLevel();
    void focusFirstTextField();
    void watchOutside(bool watching);
    void outsideReleased();
    void applicationStateChanged(Qt::ApplicationState state);

    QPointer<QWidget> owner_;
    QPointer<QWidget> controlWindow_;
    QPointer<QWidget> anchor_;
    QPointer<PopoverWindow> window_;
    std::optional<int> key_;
    bool isFiltering_ = false;
    QtOutsidePresses* outsidePresses_ = nullptr;
    // A press outside, or a switch to another application, waits for the buttons to go up.
    bool isOutsidePressPending_ = false;
    bool hasDragEntered_ = false;
};

}  // namespace qm
