#pragma once

// Keyed reconciliation of a run of child widgets in a box layout: given the keys in display order,
// keeps the widget of every key that stays (its state, focus and open lists with it), makes widgets for
// new keys, drops the widgets of keys that left (deleteLater, so one that is emitting a signal
// survives its handler) and moves the kept ones into order.
//
// Use (applications by identity, windows by number, presets by id, displays by number):
//   KeyedWidgets<std::uint32_t, SimpleOptionRow> rows_;
//   rows_.reconcile(layout, /*firstIndex=*/1, keys,
//                   [&](const std::uint32_t& id) { return new SimpleOptionRow(this); },
//                   [&](const std::uint32_t& id, SimpleOptionRow& row) { row.setValues(...); });
// Only the widgets between firstIndex and firstIndex + size() belong to it.

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

namespace qm {

template <class Key, class W>
class KeyedWidgets {
  public:
    template <class Make, class Update>
    void reconcile(QBoxLayout* layout, int firstIndex, const std::vector<Key>& keys, Make&& make,
                   Update&& update) {
        std::vector<Key> unique;
        std::map<Key, QPointer<W>> next;
        for (const Key& key : keys) {
            if (next.contains(key)) continue;
            unique.push_back(key);
            auto found = widgets_.find(key);
            if (found != widgets_.end() && found->second) {
                next[key] = found->second;
                widgets_.erase(found);
            } else {
                next[key] = make(key);
                ++created_;
            }
        }
        for (auto& [key, widget] : widgets_) {
            if (!widget) continue;
            layout->removeWidget(widget);
            widget->hide();
            widget->deleteLater();
        }
        widgets_ = std::move(next);
        order_ = std::move(unique);
        int index = firstIndex;
        for (const Key& key : order_) {
            W* widget = widgets_[key];
            if (layout->indexOf(widget) != index) {
                layout->removeWidget(widget);
                layout->insertWidget(index, widget);
            }
            widget->setVisible(true);
            update(key, *widget);
            ++index;
        }
    }

    W* widget(const Key& key) const {
        auto found = widgets_.find(key);
        return found == widgets_.end() ? nullptr : found->second.data();
    }
    const std::vector<Key>& keys() const { return order_; }
    std::size_t size() const { return order_.size(); }
    // Widgets made over the whole life, for tests that a refresh kept them.
    int createdCount() const { return created_; }

  private:
    std::map<Key, QPointer<W>> widgets_;
    std::vector<Key> order_;
    int created_ = 0;
};

}  // namespace qm
