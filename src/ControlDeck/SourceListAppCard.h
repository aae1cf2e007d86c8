#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "ControlDeck/Kit/KeyedWidgets.h"
#include "ControlDeck/SourceListContent.h"
#include "ControlDeck/WindowItemRow.h"

class QVBoxLayout;

namespace qm {

class AppHeaderRow;

// One application of the source list: its header and, while open, a divider and its window rows
// keyed by window number. It keeps the card's latest values, so a click acts on what it shows.
class SourceListAppCard : public QWidget {
    Q_OBJECT

  public:
    struct Actions {
        std::function<void(const SourceListContent::AppCard&)> toggleApp;
        std::function<void(const SourceListContent::AppCard&)> toggleExpansion;
        std::function<void(const SourceListContent::AppCard&, const ShareableWindow&)> toggleWindow;
    };

    SourceListAppCard(Actions actions, QWidget* parent = nullptr);

    void setValues(const SourceListContent::AppCard& card, const QString& modeActionLabel);
    const SourceListContent::AppCard& values() const { return card_; }

    AppHeaderRow* header() const { return header_; }
    WindowItemRow* row(std::uint32_t windowNumber) const { return rows_.widget(windowNumber); }
    const std::vector<std::uint32_t>& rowKeys() const { return rows_.keys(); }
    int createdRowCount() const { return rows_.createdCount(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Actions actions_;
    SourceListContent::AppCard card_;
    AppHeaderRow* header_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    KeyedWidgets<std::uint32_t, WindowItemRow> rows_;
};

}  // namespace qm
