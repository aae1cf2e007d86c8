/*
 * Builds one menu whose Quit and panic actions are shared with every attached window, and opens
 * that menu from an event filter on the whole application. Calls to attach() record windows, and
 * the filter compares incoming presses with that list; a Show event can add to it through the
 * stored matcher. Popups go through a zero timer, so the menu opens after the current press has
 * been dealt with. The preset actions are thrown away and rebuilt on each refresh(), while the
 * other actions last as long as the object.
 */
#include "App/CommandMenu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "ViewModels/MainViewModel.h"

namespace qm {

CommandMenu::CommandMenu(std::shared_ptr<MainViewModel> viewModel, std::function<void()> quit, QObject* parent)
    : QObject(parent), viewModel_(std::move(viewModel)) {
    menu_ = new QMenu(QStringLiteral("Quillomere"));
    panicHide_ = new QAction(this);
    panicHide_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    panicHide_->setShortcutContext(Qt::WindowShortcut);
    connect(panicHide_, &QAction::triggered, this, [this] { togglePanicHide(*viewModel_); });
    quit_ = new QAction(QStringLiteral("Quit Quillomere"), this);
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setShortcutContext(Qt::WindowShortcut);
    connect(quit_, &QAction::triggered, this, [quit = std::move(quit)] {
        // An empty std::function would throw when called, so a menu built without a quit callback
        // ignores the action.
        if (quit) quit();
    });
    menu_->addAction(panicHide_);
    presetSeparator_ = menu_->addSeparator();
    quitSeparator_ = menu_->addSeparator();
    menu_->addAction(quit_);
    connect(menu_, &QMenu::aboutToShow, this, &CommandMenu::refresh);
    // panicHide_ was created without a text; this first call gives it one before any showing.
    refresh();
}

// The menu has no parent, since a QMenu's parent must be a widget, so it is deleted by hand. The
// actions are children of this object and go afterwards.
CommandMenu::~CommandMenu() { delete menu_; }

void CommandMenu::refresh() {
    panicHide_->setText(viewModel_->isPanicHidden().get() ? QStringLiteral("Resume Quillomere Output")
                                                          : QStringLiteral("Panic Hide Output"));
    for (QAction* action : presetActions_) {
        menu_->removeAction(action);
        // Deletion waits for the event loop, so an action still delivering its signal is not
        // destroyed under it.
        action->deleteLater();
    }
    presetActions_.clear();
    for (const auto& preset : viewModel_->builtInPresets()) {
        auto* action = new QAction(QStringLiteral("Load %1 Preset").arg(QString::fromStdString(preset.title)), this);
        connect(action, &QAction::triggered, this, [this, id = preset.id] { loadPreset(*viewModel_, id); });
        // Inserting before the same separator keeps the presets in order: A then B gives panic,
        // separator, A, B, separator, Quit.
        menu_->insertAction(quitSeparator_, action);
        presetActions_.push_back(action);
    }
}

void CommandMenu::attach(QWidget* window) {
    if (isAttached(window)) return;
    // If attachWhenShown() already installed the filter, Qt moves it rather than adding a second,
    // so events are not filtered twice.
    if (windows_.empty()) qApp->installEventFilter(this);
    windows_.emplace_back(window);
    window->addAction(panicHide_);
    window->addAction(quit_);
    // The right press itself opens the menu (see eventFilter), not the context menu event Qt derives
    // from it: after a menu took the release of the press before, Qt now and then derives none.
    window->setContextMenuPolicy(Qt::PreventContextMenu);
}

void CommandMenu::attachWhenShown(std::function<bool(const QWidget*)> matches) {
    // A later call replaces the matcher; only one is kept.
    if (windows_.empty() && !attachesWhenShown_) qApp->installEventFilter(this);
    attachesWhenShown_ = std::move(matches);
}

bool CommandMenu::isAttached(const QWidget* window) const {
    // A destroyed window leaves a null QPointer here, which equals no live window.
    for (const auto& attached : windows_)
        if (attached.data() == window) return true;
    return false;
}

void CommandMenu::popupAt(QPoint globalPosition) {
    if (menu_->isVisible()) menu_->hide();
    menu_->popup(globalPosition);
}

bool CommandMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_ && event->type() == QEvent::MouseButtonPress) {
        // The open menu takes every press; one outside it would only close it, and a right-click in
        // one of our windows asks for the menu there.
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint global = press->globalPosition().toPoint();
        if (press->button() != Qt::RightButton || menu_->geometry().contains(global)) return false;
        QWidget* target = QApplication::widgetAt(global);
        // widgetAt() gives null where no widget of this application lies, and the menu then
        // handles the press itself.
        if (!target || !isAttached(target->window())) return false;
        menu_->hide();
        QTimer::singleShot(0, this, [this, global] { popupAt(global); });
        return true;
    }
    // Matching the QWindow, which gets the press before its widgets do, handles one click once
    // however many child widgets it then passes through.
    if (event->type() == QEvent::MouseButtonPress && watched->isWindowType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        for (const auto& window : windows_) {
            if (!window || window->windowHandle() != watched) continue;
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // Once the press has been handled everywhere it goes.
            QTimer::singleShot(0, this, [this, global] { popupAt(global); });
            break;
        }
        return false;
    }
    if (event->type() == QEvent::Show && attachesWhenShown_ && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && !isAttached(widget) && attachesWhenShown_(widget)) attach(widget);
    }
    return false;
}

void CommandMenu::togglePanicHide(MainViewModel& viewModel) {
    viewModel.isPanicHidden() = !viewModel.isPanicHidden().get();
    viewModel.scheduleCaptureUpdate();
}

void CommandMenu::loadPreset(MainViewModel& viewModel, const std::string& id) { viewModel.applyPreset(id); }

}  // namespace qm
