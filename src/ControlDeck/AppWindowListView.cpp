/*
 * Shows the searchable list of applications and windows, or a permission prompt or an empty notice
 * in its place. User input goes out through actions_ to the model; changes of the watched model
 * values come back through sync_, which runs sync(). That method builds a fresh SourceListContent
 * from the model and expansion_, then writes it into the header, the stacked body and the keyed
 * cards. Expansion is the one piece of state kept here, so toggleExpansion has to ask for a sync
 * itself.
 */
#include "ControlDeck/AppWindowListView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <map>

#include "ControlDeck/Kit/CoalescedSync.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/KitButton.h"
#include "ControlDeck/Kit/Theme.h"
#include "ControlDeck/PermissionStateView.h"
#include "ControlDeck/SourceListAppCard.h"
#include "ControlDeck/SourceListEmptyView.h"
#include "ViewModels/MainViewModel.h"

namespace qm {
namespace {

// A line one pixel high. The colour is looked up at each paint, so a repaint picks up the current
// theme.
class Divider : public QWidget {
  public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::color(ThemeColor::separator, this));
    }
};

}  // namespace

// model_ is declared before actions_ in the class and is therefore set first; actions_ is built
// from *model_, so that order must stay. content_ starts as an empty content object, which keeps
// content() valid before the first sync.
AppWindowListView::AppWindowListView(std::shared_ptr<MainViewModel> model, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      actions_(*model_),
      content_(std::make_shared<const SourceListContent>()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(10, 10, 10, 10);
    header->setSpacing(8);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search apps or windows"));
    search_->setFont(Theme::smallControlFont());
    search_->setFixedHeight(Theme::kSmallControlHeight + 2);
    controls->addWidget(search_, 1);
    reset_ = new KitButton(QStringLiteral("Reset All Sources"), KitButton::Style::prominent, this);
    reset_->setTint(ThemeColor::red);
    controls->addWidget(reset_, 0, Qt::AlignVCenter);
    header->addLayout(controls);
    caption_ = new ElidedLabel(2, this);
    caption_->setTextStyle(Theme::font(TextStyle::caption), ThemeColor::secondary);
    header->addWidget(caption_);
    column->addLayout(header);
    column->addWidget(new Divider(this));

    stack_ = new QStackedWidget(this);
    prompt_ = new PermissionStateView([this] { actions_.requestPermission(); },
                                      [this] { actions_.openSystemSettings(); }, stack_);
    empty_ = new SourceListEmptyView(stack_);
    scroll_ = new QScrollArea(stack_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // A bar that is always there keeps the viewport's width the same whether the list is short or
    // long, so cards do not change width as it grows.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* cardsBox = new QWidget(scroll_);
    cardsBox->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    cardsLayout_ = new QVBoxLayout(cardsBox);
    cardsLayout_->setContentsMargins(10, 10, 10, 10);
    cardsLayout_->setSpacing(10);
    // The stretch takes up the height left over, so a few cards stand at the top instead of
    // spreading out.
    cardsLayout_->addStretch(1);
    // QScrollArea expects the widget's layout to be in place before setWidget, hence the order.
    scroll_->setWidget(cardsBox);
    stack_->addWidget(prompt_);
    stack_->addWidget(empty_);
    stack_->addWidget(scroll_);
    column->addWidget(stack_, 1);

    // textEdited fires for the user's typing only, not for setText, so the text that sync() writes
    // is not sent back as a new query.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { actions_.setSearchQuery(text.toStdString()); });
    connect(reset_, &QAbstractButton::clicked, this, [this] { actions_.resetAllSources(); });

    sync_ = new CoalescedSync(this, [this] { sync(); });
    sync_->watch(model_->policy());
    sync_->watch(model_->permissionState());
    sync_->watch(model_->appListViewModel().applications());
    sync_->watch(model_->appListViewModel().searchQuery());
    // Must stay last: sync() uses the widgets built above, and the first fill should not wait for
    // a change.
    sync_->syncNow();
}

AppWindowListView::~AppWindowListView() = default;

QWidget* AppWindowListView::body() const { return stack_->currentWidget(); }

SourceListAppCard* AppWindowListView::card(const AppIdentity& identity) const {
    return cards_.widget(SourceListContent::cardKey(identity));
}

void AppWindowListView::toggleExpansion(const SourceListContent::AppCard& card) {
    // The rule's answer now, not the one last shown: the session may have moved since.
    const auto& query = model_->appListViewModel().searchQuery().get();
    // Asks about this one application, so the front entry is its answer.
    const auto check = model_->sourceChecks({card.app}).front();
    expansion_.toggle(card.app, expansion_.isExpanded(card.app, query, check.isListed, check.visibility));
    // expansion_ is not among the watched values; without this the card would keep its old look
    // until something else changed.
    sync_->markDirty();
}

// Can be run at any time, as it derives everything from the model and expansion_. The content is
// shared as const, so the cards can read the same object that content() returns.
void AppWindowListView::sync() {
    auto content = std::make_shared<const SourceListContent>(SourceListContent::make(*model_, expansion_));
    content_ = content;
    caption_->setText(QString::fromStdString(content->caption));
    reset_->setEnabled(content->canReset);
    const QString query = QString::fromStdString(model_->appListViewModel().searchQuery().get());
    // Setting the text moves the cursor to the end and drops the selection and undo history, so it
    // is done only when the query really differs, as after a change made elsewhere. While the user
    // types, the two are equal and the field is left alone.
    if (search_->text() != query) {
        const QSignalBlocker blocker(search_);
        search_->setText(query);
    }

    switch (content->body) {
        case SourceListContent::Body::permissionPrompt:
            stack_->setCurrentWidget(prompt_);
            break;
        case SourceListContent::Body::empty:
            empty_->setContent(content->emptyTitle, content->emptySymbol, content->emptyDescription);
            stack_->setCurrentWidget(empty_);
            break;
        case SourceListContent::Body::list:
            stack_->setCurrentWidget(scroll_);
            break;
    }

    // keys carries the order of the cards, indexByKey the way back from a key to its content. With
    // applications A, B and C, keys[2] is C's key and indexByKey gives 2 for it. If a key came
    // twice, emplace would keep the first index.
    std::vector<SourceListContent::CardKey> keys;
    std::map<SourceListContent::CardKey, std::size_t> indexByKey;
    keys.reserve(content->cards.size());
    for (std::size_t i = 0; i < content->cards.size(); ++i) {
        keys.push_back(SourceListContent::cardKey(content->cards[i].app.identity));
        indexByKey.emplace(keys.back(), i);
    }
    const QString label = QString::fromStdString(content->checkLabel);
    const SourceListAppCard::Actions cardActions{
        [this](const SourceListContent::AppCard& card) { actions_.toggleApp(card.app); },
        [this](const SourceListContent::AppCard& card) { toggleExpansion(card); },
        [this](const SourceListContent::AppCard& card, const ShareableWindow& window) {
            actions_.toggleWindow(window, card.app);
        }};
    // Runs whichever body is on show, so the cards follow content->cards even while they are out
    // of sight. Every card is given the new content with its new index, since an index is valid
    // only for the content it was taken from. The lookup with at() cannot miss for a key from
    // keys, as the loop above entered each of them.
    cards_.reconcile(
        cardsLayout_, 0, keys,
        [&](const SourceListContent::CardKey&) { return new SourceListAppCard(cardActions, scroll_->widget()); },
        [&](const SourceListContent::CardKey& key, SourceListAppCard& widget) {
            widget.setValues(content, indexByKey.at(key), label);
        });
}

}  // namespace qm
