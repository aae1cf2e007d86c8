/*
 * Keeps one set of actions that the menu and each attached window share, so a shortcut and a menu
 * item run the same handler. The constructor lays out the fixed items around two separators, and
 * refresh() rebuilds the preset items between them from the view model.
 */
#include "App/CommandMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "ViewModels/MainViewModel.h"

namespace qm {

CommandMenu::CommandMenu(std::shared_ptr<MainViewModel> viewModel, std::function<void()> quit, QObject* parent)
    : QObject(parent), viewModel_(std::move(viewModel)) {
    // The menu is created without a parent widget, so the destructor has to delete it.
    menu_ = new QMenu(QStringLiteral("Quillomere"));
    panicHide_ = new QAction(this);
    panicHide_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    // A window shortcut fires only while a window holding the action is active, which is why
    // attach() adds both actions to the window itself.
    panicHide_->setShortcutContext(Qt::WindowShortcut);
    connect(panicHide_, &QAction::triggered, this, [this] { togglePanicHide(*viewModel_); });
    quit_ = new QAction(QStringLiteral("Quit Quillomere"), this);
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setShortcutContext(Qt::WindowShortcut);
    connect(quit_, &QAction::triggered, this, [quit = std::move(quit)] {
        if (quit) quit();
    });
    menu_->addAction(panicHide_);
    presetSeparator_ = menu_->addSeparator();
    quitSeparator_ = menu_->addSeparator();
    menu_->addAction(quit_);
    connect(menu_, &QMenu::aboutToShow, this, &CommandMenu::refresh);
    refresh();
}

CommandMenu::~CommandMenu() { delete menu_; }

void CommandMenu::refresh() {
    panicHide_->setText(viewModel_->isPanicHidden().get() ? QStringLiteral("Resume Quillomere Output")
                                                          : QStringLiteral("Panic Hide Output"));
    for (QAction* action : presetActions_) {
        menu_->removeAction(action);
        // Deletion waits for the event loop, so Qt is not left holding a destroyed action if it is
        // still handling one.
        action->deleteLater();
    }
    presetActions_.clear();
    for (const auto& preset : viewModel_->builtInPresets()) {
        auto* action = new QAction(QStringLiteral("Load %1 Preset").arg(QString::fromStdString(preset.title)), this);
        // The id is copied into the handler because the loop's preset reference ends with the
        // iteration.
        connect(action, &QAction::triggered, this, [this, id = preset.id] { loadPreset(*viewModel_, id); });
        // Inserting each item before the same separator keeps the view model's order: A, then B,
        // gives A, B, separator.
        menu_->insertAction(quitSeparator_, action);
        presetActions_.push_back(action);
    }
}

void CommandMenu::attach(QWidget* window) {
    window->addAction(panicHide_);
    window->addAction(quit_);
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(window, &QWidget::customContextMenuRequested, this, [this, window](const QPoint& position) {
        menu_->popup(window->mapToGlobal(position));
    });
}

void CommandMenu::togglePanicHide(MainViewModel& viewModel) {
    viewModel.isPanicHidden() = !viewModel.isPanicHidden().get();
    viewModel.scheduleCaptureUpdate();
}

void CommandMenu::loadPreset(MainViewModel& viewModel, const std::string& id) { viewModel.applyPreset(id); }

}  // namespace qm
