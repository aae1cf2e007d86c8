#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "ControlDeck/Kit/KeyedWidgets.h"
#include "ControlDeck/SourceListContent.h"
#include "ControlDeck/WindowItemRow.h"

class QVBoxLayout;

namespace qm {

class AppHeaderRow;

// One application of the source list: its header and, while open, a divider and its window rows
// keyed by window number. It keeps the content it shows alive, so a click acts on what it shows.
class SourceListAppCard : public QWidget {
    Q_OBJECT

  public:
    struct Actions {
        std::function<void(const SourceListContent::AppCard&)> toggleApp;
        std::function<void(const SourceListContent::AppCard&)> toggleExpansion;
        std::function<void(const SourceListContent::AppCard&, const ShareableWindow&)> toggleWindow;
    };

    SourceListAppCard(Actions actions, QWidget* parent = nullptr);

    // The card at `index` of the content.
    void setValues(std::shared_ptr<const SourceListContent> content, std::size_t index,
                   const QString& modeActionLabel);
    const SourceListContent::AppCard& values() const { return content_->cards[index_]; }

    AppHeaderRow* header() const { return header_; }
    WindowItemRow* row(std::uint32_t windowNumber) const { return rows_.widget(windowNumber); }
    const std::vector<std::uint32_t>& rowKeys() const { return rows_.keys(); }
    int createdRowCount() const { return rows_.createdCount(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void toggleWindow(std::uint32_t windowNumber);

    Actions actions_;
    std::shared_ptr<const SourceListContent> content_;
    std::size_t index_ = 0;
    AppHeaderRow* header_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    KeyedWidgets<std::uint32_t, WindowItemRow> rows_;
};

}  // namespace qm
