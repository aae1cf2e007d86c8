#pragma once

// Tells of pointer presses anywhere on the X display that land outside this program's windows: in
// another application, on the desktop, on a window manager's frame. It takes no grab (the other
// application still gets its click): XInput 2 raw button events on the root window reach every client
// that asks, on a connection of its own. Presses inside our windows are left to Qt's own events.
// Wheel "buttons" are not presses. Inert where there is no X display or no XInput 2.2.
//
// Use:
//   presses_ = new QtOutsidePresses(this);
//   connect(presses_, &QtOutsidePresses::pressedOutside, this, ...);
//   connect(presses_, &QtOutsidePresses::released, this, ...);   // the last button went up
//   presses_->setWatching(true);                                  // only while someone cares

#include <QObject>
#include <memory>

namespace qm {

class QtOutsidePresses final : public QObject {
    Q_OBJECT

  public:
    explicit QtOutsidePresses(QObject* parent = nullptr);
    ~QtOutsidePresses() override;

    bool isAvailable() const;
    void setWatching(bool watching);
    // Whether any pointer button is down right now (asked of the server).
    bool isAnyButtonDown() const;

  signals:
    void pressedOutside();
    void released();

  private:
    struct Connection;
    void readEvents();
    bool isPointerOverOurWindow() const;

    std::unique_ptr<Connection> connection_;
    bool watching_ = false;
    int buttonsDown_ = 0;
};

}  // namespace qm
