#pragma once

// CommandMenu: the "Quillomere" command menu: "Panic Hide Output" / "Resume Quillomere Output"
// (Ctrl+Shift+H), a separator, one "Load <title> Preset" item per built-in preset, and the standard
// Quit (Ctrl+Q). attach(window) gives a window of ours the shortcuts and the menu as its context
// menu; attachWhenShown(matches) does the same for each window that matches when it first shows
// (windows made later by others, such as the preview panel). Every right press in an attached window
// opens the menu there, also while it is open from the press before. The titles and preset items are brought up to date
// each time the menu is shown.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace qm {

class MainViewModel;

class CommandMenu final : public QObject {
    Q_OBJECT
  public:
    CommandMenu(std::shared_ptr<MainViewModel> viewModel, std::function<void()> quit, QObject* parent = nullptr);
    ~CommandMenu() override;

    QMenu* menu() const { return menu_; }
    QAction* panicHideAction() const { return panicHide_; }
    QAction* quitAction() const { return quit_; }
    void attach(QWidget* window);
    void attachWhenShown(std::function<bool(const QWidget*)> matches);
    void refresh();

    static void togglePanicHide(MainViewModel& viewModel);
    static void loadPreset(MainViewModel& viewModel, const std::string& id);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool isAttached(const QWidget* window) const;
    void popupAt(QPoint globalPosition);

    std::shared_ptr<MainViewModel> viewModel_;
    QMenu* menu_;
    QAction* panicHide_;
    QAction* presetSeparator_;
    QAction* quitSeparator_;
    QAction* quit_;
    std::vector<QAction*> presetActions_;
    std::vector<QPointer<QWidget>> windows_;
    std::function<bool(const QWidget*)> attachesWhenShown_;
};

}  // namespace qm
