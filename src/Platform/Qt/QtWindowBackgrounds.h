#pragma once

// QtWindowBackgrounds: every top-level window of the program, managed or not (menus and popovers
// too), gets a background pixel of its palette's window colour just before it is mapped, each time
// (a hide and show can put a new X window behind a widget). Qt makes its X windows with background
// None; while any client redirects windows through Composite, the server then fills a new window,
// and any area a resize adds, with a copy of the screen below it until the program paints, and a
// reader of the window sees other programs' pixels. With a background pixel the server clears to
// that colour instead.

#include <QObject>

class QWidget;

namespace qm {

class QtWindowBackgrounds final : public QObject {
    Q_OBJECT
  public:
    // Installs the one application-wide filter; later calls do nothing. Main thread only.
    static void install();
    // Gives the widget's X window its background now, when it has one.
    static void apply(QWidget* window);
    // Qt makes a new X window in the middle of mapping one whose always-on-top flag changed since
    // it was made, too late for a background: for a hidden window, makes that new X window now.
    static void renewIfStale(QWidget* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using QObject::QObject;
};

}  // namespace qm
