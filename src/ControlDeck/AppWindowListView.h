#pragma once

#include <QWidget>
#include <memory>

#include "ControlDeck/Kit/KeyedWidgets.h"
#include "ControlDeck/SourceListActions.h"
#include "ControlDeck/SourceListAppCard.h"
#include "ControlDeck/SourceListContent.h"
#include "ControlDeck/SourceListExpansion.h"

class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace qm {

class CoalescedSync;
class ElidedLabel;
class KitButton;
class MainViewModel;
class PermissionStateView;
class SourceListEmptyView;

// The Sources popover: search, Reset All Sources, and the applications of the selected display with
// their windows, or the Screen Recording prompt while the permission is missing. It syncs once per
// turn after any change of the session or the list model, keeping every card and row by key, the
// search field's text and focus and the scroll position; it owns only which cards the user opened.
class AppWindowListView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 392;
    static constexpr int kHeight = 440;

    explicit AppWindowListView(std::shared_ptr<MainViewModel> model, QWidget* parent = nullptr);
    ~AppWindowListView() override;

    QSize sizeHint() const override { return {kWidth, kHeight}; }

    QLineEdit* searchField() const { return search_; }
    KitButton* resetButton() const { return reset_; }
    ElidedLabel* caption() const { return caption_; }
    QScrollArea* scrollArea() const { return scroll_; }
    PermissionStateView* permissionView() const { return prompt_; }
    SourceListEmptyView* emptyView() const { return empty_; }
    // The widget on show below the header: the prompt, the empty view or the scroll area.
    QWidget* body() const;
    SourceListAppCard* card(const AppIdentity& identity) const;
    const std::vector<SourceListContent::CardKey>& cardKeys() const { return cards_.keys(); }
    int createdCardCount() const { return cards_.createdCount(); }
    const SourceListContent& content() const { return *content_; }
    CoalescedSync* syncer() const { return sync_; }

    void sync();

  private:
    void toggleExpansion(const SourceListContent::AppCard& card);

    std::shared_ptr<MainViewModel> model_;
    SourceListActions actions_;
    SourceListExpansion expansion_;
    std::shared_ptr<const SourceListContent> content_;
    QLineEdit* search_;
    KitButton* reset_;
    ElidedLabel* caption_;
    QStackedWidget* stack_;
    PermissionStateView* prompt_;
    SourceListEmptyView* empty_;
    QScrollArea* scroll_;
    QVBoxLayout* cardsLayout_;
    KeyedWidgets<SourceListContent::CardKey, SourceListAppCard> cards_;
    CoalescedSync* sync_;
};

}  // namespace qm
