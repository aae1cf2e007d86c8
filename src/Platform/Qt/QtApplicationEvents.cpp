/*
 * Passes Qt's change to the active state on to a list of handlers, called in the order they were
 * added. A Subscription holds the shared list weakly, so ending one after this object has gone
 * does nothing.
 */
#include "Platform/Qt/QtApplicationEvents.h"

#include <QGuiApplication>

namespace qm {

QtApplicationEvents::QtApplicationEvents() {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) return;
        std::vector<std::function<void()>> handlers;
        // Copied first, since a handler may subscribe or unsubscribe and so change the list.
        for (const auto& entry : observers_->list) handlers.push_back(entry.second);
        for (const auto& handler : handlers) handler();
    });
}

Subscription QtApplicationEvents::onDidBecomeActive(std::function<void()> handler) {
    const auto id = observers_->nextId++;
    observers_->list.emplace_back(id, std::move(handler));
    std::weak_ptr<Observers> weak = observers_;
    return Subscription([weak, id] {
        if (auto observers = weak.lock())
            std::erase_if(observers->list, [id](const auto& entry) { return entry.first == id; });
    });
}

}  // namespace qm
