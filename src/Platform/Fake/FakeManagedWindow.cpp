#include "Platform/Fake/FakeManagedWindow.h"

#include <algorithm>

namespace qm {

FakeManagedWindow::FakeManagedWindow(std::uint32_t windowNumber, std::string name, Journal journal)
    : windowNumber_(windowNumber), name_(std::move(name)), journal_(std::move(journal)) {}

void FakeManagedWindow::note(const char* call) {
    if (journal_) journal_->push_back(name_ + ":" + call);
}

void FakeManagedWindow::deminiaturize() {
    note("deminiaturize");
    if (!isMiniaturized_) return;
    isMiniaturized_ = false;
    notify(ManagedWindowEvent::didDeminiaturize);
}

void FakeManagedWindow::makeKeyAndOrderFront() {
    note("makeKeyAndOrderFront");
    isVisible_ = true;
    isKey_ = true;
}

void FakeManagedWindow::orderFrontRegardless() {
    note("orderFrontRegardless");
    isVisible_ = true;
}

void FakeManagedWindow::orderOut() {
    note("orderOut");
    isVisible_ = false;
    isKey_ = false;
}

void FakeManagedWindow::miniaturize() {
    if (isMiniaturized_) return;
    isMiniaturized_ = true;
    isKey_ = false;
    notify(ManagedWindowEvent::didMiniaturize);
}

void FakeManagedWindow::close() {
    notify(ManagedWindowEvent::willClose);
    isVisible_ = false;
    isKey_ = false;
}

Subscription FakeManagedWindow::subscribe(ManagedWindowEvent event, std::function<void()> handler) {
    const auto id = observers_->nextId++;
    observers_->list.push_back(Observer{id, event, std::move(handler)});
    std::weak_ptr<Observers> weak = observers_;
    return Subscription([weak, id] {
        if (auto observers = weak.lock())
            std::erase_if(observers->list, [id](const Observer& o) { return o.id == id; });
    });
}

std::size_t FakeManagedWindow::observerCount(ManagedWindowEvent event) const {
    return static_cast<std::size_t>(std::count_if(observers_->list.begin(), observers_->list.end(),
                                                  [event](const Observer& o) { return o.event == event; }));
}

void FakeManagedWindow::notify(ManagedWindowEvent event) {
    std::vector<std::function<void()>> handlers;
    for (const auto& o : observers_->list)
        if (o.event == event) handlers.push_back(o.handler);
    for (const auto& handler : handlers) handler();
}

}  // namespace qm
