/*
 * Shows the factions of one chosen scenario as cards and starts a game for the one tapped.
 * Factions are loaded asynchronously, and the scenario's references are checked before the cards
 * appear with a fade. rebuildContent swaps the scroll area's content among loading, error, empty
 * and card views, and is run again on a width change or a language change. Tapping a card loads
 * the game's data, builds a GameState, starts its services and replaces this page with the
 * scenario introduction. A Back tap before that finishes drops the started game.
 */
#include "screens/faction_select_screen.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/fonts.hpp"
#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/localized_name.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "widgets/entry_widgets.hpp"
#include "widgets/scroll_style.hpp"
#include "screens/game_start.hpp"
#include "screens/scenario_intro_screen.hpp"
#include "utils/app_logger.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

using entry::qs;
using entry::textLabel;

namespace {

/// The leader's round portrait; the default portrait, then the name's first character, stand in.
class FactionAvatar : public QWidget {
public:
    // The widget is 12 pixels larger than the circle, leaving a 6-pixel margin for the hover glow.
    FactionAvatar(const Faction& faction, int size) : m_size(size) {
        setObjectName("factionAvatar");
        setFixedSize(size + 12, size + 12);
        m_picture = entry::assetPixmap(faction.avatarPath);
        if (m_picture.isNull()) m_picture = entry::assetPixmap("assets/officers/default.png");
        const QString name = qs(faction.displayName());
        m_initial = name.isEmpty() ? QString("?") : name.left(1);
    }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Hover follows the parent card under the mouse, not the avatar itself.
        const bool hover = parentWidget() && parentWidget()->underMouse();
        const QRectF circle(6, 6, m_size, m_size);
        if (hover) {
            for (int i = 5; i >= 1; --i) {
                p.setPen(Qt::NoPen);
                p.setBrush(withOpacity(palette::gold, 0.06 * (6 - i)));
                p.drawEllipse(circle.adjusted(-i, -i, i, i));
            }
        }
        if (m_picture.isNull()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x3D, 0x24, 0x15));
            p.drawEllipse(circle);
            p.setFont(Fonts::ui(static_cast<int>(std::lround(m_size * 0.4)), QFont::Bold));
            p.setPen(palette::gold);
            p.drawText(circle, Qt::AlignCenter, m_initial);
        } else {
            entry::paintCircularPicture(p, circle, m_picture);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withOpacity(palette::gold, hover ? 0.95 : 0.6), hover ? 2.0 : 1.5));
        p.drawEllipse(circle);
    }

private:
    int m_size;
    QPixmap m_picture;
    QString m_initial;
};

QWidget* infoTag(const QString& icon, const QString& text, int size) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    auto* iconLabel = new QLabel;
    // The icon is one size larger than the tag text.
    iconLabel->setPixmap(Icons::pixmap(icon, size + 1, withOpacity(palette::gold, 0.7)));
    row->addWidget(iconLabel);
    row->addWidget(textLabel(text, Fonts::ui(size), palette::mutedText));
    return w;
}

}  // namespace

FactionSelectionPage::TierLayout FactionSelectionPage::tierLayout(double available) {
    const LayoutTier tier = layoutTierForWidth(available);
    // A non-finite width falls back to 1100.
    const int avail = std::isfinite(available) ? static_cast<int>(available) : 1100;
    // The fourth value divides 1100 among five cards with four 16-pixel gaps: (1100 − 64) / 5 =
    // 207.2.
    if (tier == LayoutTier::expanded) return {tier, 1100, 5, (1100.0 - 4 * 16) / 5, 16, 64, true};
    if (tier == LayoutTier::medium) {
        const int w = std::min(avail, 900);
        // For a medium width of 800: w = 800, n = clamp(800 / 180 = 4, 3, 5) = 4, and the fourth
        // value is (800 − 3·12 − 48) / 4 = 179.
        const int n = std::clamp(w / 180, 3, 5);
        return {tier, w, n, (w - (n - 1) * 12.0 - 48) / n, 12, 56, true};
    }
    const int w = std::max(0, std::min(avail, 720));
    const int n = std::clamp(w / 170, 2, 4);
    // For a compact width of 400: n = clamp(400 / 170 = 2, 2, 4) = 2, and the fourth value is (400
    // − 8 − 20) / 2 = 186; the max guards keep a zero width from going negative.
    return {tier, w, n, std::max(0.0, (w - (n - 1) * 8.0 - 20) / n), 8, 44, false};
}

FactionSelectionPage::FactionSelectionPage(Scenario scenario, std::function<void()> onConfirmed, QWidget* parent)
    : QWidget(parent), m_scenario(std::move(scenario)), m_onConfirmed(std::move(onConfirmed)) {
    setObjectName("factionSelectionPage");
    // Registers this page so the shared map background stays cached while it is visible.
    entry::keepPageBackgroundWhileShown(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("factionScroll");
    scroll_style::style(m_scroll, scroll_style::pageBar());
    // The viewport does not paint its own background, so the map painted by this page shows
    // through.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* back = new entry::RoundIconButton("arrow_back", 40, this);
    back->setObjectName("backButton");
    connect(back, &QAbstractButton::clicked, this, [this] {
        // Also while the introduction is coming in: going back then takes the start back.
        if (auto* nav = Navigator::of(this); nav && nav->isCurrent(this)) nav->removeRouteOf(this);
    });
    m_backButton = back;
    // Builds the loading view before the load is started.
    rebuildContent();
    async::detach(loadFactions());
}

FactionSelectionPage::~FactionSelectionPage() = default;

async::Task<void> FactionSelectionPage::loadFactions() {
    QPointer<FactionSelectionPage> self(this);
    try {
        auto pending = DataService::loadFactions(m_scenario.chapter);
        auto factions = co_await pending;
        // The page may be deleted while awaiting; the QPointer is checked after each await before
        // any member is touched.
        if (!self) co_return;
        // A pack whose files point at each other wrongly would build a broken game: it is a load error.
        auto checking = DataService::checkChapterReferences(m_scenario.chapter);
        co_await checking;
        if (!self) co_return;
        m_factions = std::move(factions);
        m_isLoading = false;
        rebuildContent();
        m_fadeValue = 0;
        // Each step sets the opacity of the content's effect when one is attached; at the end the
        // effect is removed so the content paints without it.
        m_fade.start(600, Curve::easeOut, [this](double v) {
            m_fadeValue = v;
            if (auto* w = m_scroll->widget())
                if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect())) effect->setOpacity(v);
        }, [this] {
            if (auto* w = m_scroll->widget()) w->setGraphicsEffect(nullptr);
        });
    } catch (const std::exception& e) {
        logger().e("加载势力失败", e);
        if (!self) co_return;
        // The exception text goes only to the log; the user sees the localized error message with
        // a retry button.
        m_errorMessage = std::string(t().factionSelect.errorView);
        m_isLoading = false;
        rebuildContent();
    }
}

async::Task<void> FactionSelectionPage::onFactionSelected(Faction faction) {
    // One start at a time: a second tap would interleave two set-ups.
    if (m_starting) co_return;
    m_starting = true;
    QPointer<FactionSelectionPage> self(this);
    // Back closes the route at once but the page lives on through its fade: only a page still in the
    // navigator may go on with the start.
    const auto shown = [self] {
        Navigator* nav = self ? Navigator::of(self) : nullptr;
        return nav && nav->holds(self);
    };
    // A copy, so the start goes on with a fixed scenario whatever happens to the page's member.
    const Scenario scenario = m_scenario.copyWith();
    const int chapter = scenario.chapter;
    std::string failure;
    bool servicesStarted = false;
    try {
        // All five loads are created before any is awaited.
        auto citiesTask = DataService::loadCities();
        auto factionsTask = DataService::loadFactions(chapter);
        auto cityStatesTask = DataService::loadCityStates(chapter);
        auto officersTask = DataService::loadOfficers(chapter);
        auto officerStatesTask = DataService::loadOfficerStates(chapter);
        std::exception_ptr first;
        GameState::RawData raw;
        raw.scenario = scenario;
        raw.selectedFactionId = faction.id;
        // Every load is waited for; the first failure in start order is the one reported.
        try { auto v = co_await citiesTask; raw.cities = *v; } catch (...) { if (!first) first = std::current_exception(); }
        try { auto v = co_await factionsTask; raw.factions = std::move(v); } catch (...) { if (!first) first = std::current_exception(); }
        try { auto v = co_await cityStatesTask; raw.cityStates = std::move(v); } catch (...) { if (!first) first = std::current_exception(); }
        try { auto v = co_await officersTask; raw.officers = std::move(v); } catch (...) { if (!first) first = std::current_exception(); }
        try { auto v = co_await officerStatesTask; raw.officerStates = std::move(v); } catch (...) { if (!first) first = std::current_exception(); }
        // Only the first captured failure is rethrown; the others are discarded.
        if (first) std::rethrow_exception(first);
        auto state = std::make_shared<GameState>(GameState::fromRawData(raw));
        // The state is built before the check, but no services are started for a page no longer in
        // the navigator.
        if (!shown()) co_return;
        servicesStarted = true;
        auto setup = startGameServices(state);
        co_await setup;
        if (!shown()) {
            // The player went back while the game was being set up: it would have no screen, so it goes.
            auto discard = discardGameServices(state);
            co_await discard;
            co_return;
        }
        // The introduction comes in over this screen, which stays the player's until it is in: Back meanwhile
        // drops the game (it never had a screen), and the chapters hear of a started game only once it is in.
        RouteOptions options;
        options.undoable = true;
        // When the introduction does not settle in (Back during its entry), the game's services
        // are discarded; the chapters' callback runs only once it is in.
        options.onSettled = [confirmed = m_onConfirmed, state](bool in) {
            if (!in) {
                async::detach(discardGameServices(state));
                return;
            }
            if (confirmed) confirmed();
        };
        if (Navigator* nav = Navigator::of(this))
            async::detach(nav->replaceFrom(this, new SituationIntroPage(scenario, state), std::move(options)));
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    logger().e("初始化游戏服务失败: " + failure);
    (void)servicesStarted;
    // A page already gone returns with m_starting still set and shows no message.
    if (!shown()) co_return;
    // Clearing the flag lets another card be tapped after a failure.
    m_starting = false;
    // The failure text is put into the localized message, shown for 3 seconds.
    QuickMessageOverlay::show(this, qs(fillText(t().factionSelect.startFailure, {{"theErrorsText", failure}})),
                              {.icon = "error", .backgroundColor = QColor::fromRgba(0xDDD32F2F), .durationMs = 3000});
}

void FactionSelectionPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    entry::paintPageBackground(p, rect());
}

void FactionSelectionPage::resizeEvent(QResizeEvent*) {
    m_scroll->setGeometry(rect());
    m_backButton->move(16, 16);
    // Cards depend only on the width, so a height-only resize keeps the built content.
    if (width() != m_builtWidth) rebuildContent();
}

void FactionSelectionPage::changeEvent(QEvent* e) {
    // All texts come from the current locale, so a language change rebuilds them.
    if (e->type() == QEvent::LanguageChange) rebuildContent();
    QWidget::changeEvent(e);
}

void FactionSelectionPage::rebuildContent() {
    m_builtWidth = width();
    QWidget* content = nullptr;
    const auto& tx = t().factionSelect;
    // Checked in order: loading, then error, then no factions or an empty list, then cards.
    if (m_isLoading) {
        content = entry::makeLoadingView(qs(tx.loadingView));
    } else if (m_errorMessage) {
        content = entry::makeErrorView(qs(*m_errorMessage), qs(tx.errorViewButton), [this] {
            // Retry shows the loading view again before starting a new load.
            m_isLoading = true;
            m_errorMessage.reset();
            rebuildContent();
            async::detach(loadFactions());
        });
    } else if (!m_factions || m_factions->empty()) {
        content = entry::makeEmptyView(qs(tx.emptyView));
    } else {
        content = buildCardLayout(tierLayout(width()));
        // A rebuild during the fade gives the new content an effect at the current fade value, so
        // the fade continues on it.
        if (m_fade.isRunning()) {
            auto* effect = new QGraphicsOpacityEffect(content);
            effect->setOpacity(m_fadeValue);
            content->setGraphicsEffect(effect);
        }
    }
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    // The old content is deleted later, since this may run inside one of its own handlers, such as
    // the retry button's click.
    if (old) old->deleteLater();
}

QWidget* FactionSelectionPage::buildCardLayout(const TierLayout& layout) {
    const auto& tx = t().factionSelect;
    auto* page = new QWidget;
    page->setObjectName("factionLayout");
    auto* outer = new QVBoxLayout(page);
    // The top margin of 64 keeps the content clear of the 40-pixel back button placed at 16, 16.
    outer->setContentsMargins(0, 64, 0, 24);
    outer->addStretch(1);

    const int titleSize = layout.tier == LayoutTier::expanded ? 40 : layout.tier == LayoutTier::medium ? 34 : 28;
    QFont titleFont = Fonts::ui(titleSize, QFont::Black);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    auto* title = textLabel(qs(tx.largeTitle), titleFont, palette::gold);
    title->setAlignment(Qt::AlignCenter);
    title->setObjectName("largeTitle");
    outer->addWidget(title);
    auto* rule = new QWidget;
    // The rule is two and a half times the title's font size: 100 pixels for a size of 40.
    rule->setFixedSize(static_cast<int>(titleSize * 2.5), 1);
    rule->setStyleSheet("background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 rgba(212,165,116,0),"
                        " stop:0.5 rgba(212,165,116,200), stop:1 rgba(212,165,116,0));");
    outer->addSpacing(8);
    outer->addWidget(rule, 0, Qt::AlignHCenter);
    outer->addSpacing(8);
    const std::string era = fillText(tx.eraLine, {{"year", entry::yearOfStartDate(m_scenario.startDate)}});
    auto* sub = textLabel(qs(localizedName(m_scenario.title, m_scenario.titleTrad, m_scenario.titleJa) + " · " + era),
                          Fonts::ui(15), palette::mutedText);
    sub->setAlignment(Qt::AlignCenter);
    sub->setObjectName("lineUnderTitle");
    outer->addWidget(sub);
    outer->addSpacing(layout.tier == LayoutTier::compact ? 14 : 24);

    const int cardWidth = static_cast<int>(std::floor(layout.cardWidth));
    const int nameSize = layout.tier == LayoutTier::compact ? 14 : 16;
    const int tagSize = layout.tier == LayoutTier::compact ? 11 : 12;
    const auto& factions = *m_factions;
    auto* rows = new QVBoxLayout;
    rows->setSpacing(layout.gap);
    // Factions are split into rows of perRow; the stretches on both sides centre a short last row.
    for (std::size_t start = 0; start < factions.size(); start += layout.perRow) {
        auto* row = new QHBoxLayout;
        row->setSpacing(layout.gap);
        row->addStretch(1);
        for (std::size_t i = start; i < std::min(factions.size(), start + layout.perRow); ++i) {
            const Faction& faction = factions[i];
            auto* card = new entry::EntryCard;
            card->setObjectName(QString("factionCard%1").arg(i));
            card->setFixedWidth(cardWidth);
            auto* col = new QVBoxLayout(card);
            col->setContentsMargins(10, 12, 10, 14);
            col->setSpacing(6);
            col->addWidget(new FactionAvatar(faction, layout.avatarSize), 0, Qt::AlignHCenter);
            auto* name = new entry::ElidedText(qs(faction.displayName()), Fonts::ui(nameSize, QFont::Bold),
                                               QColor(0xF0, 0xD9, 0xB5), 1);
            name->setAlignment(Qt::AlignHCenter);
            name->setObjectName("factionName");
            col->addWidget(name);
            // The singular text is used only when the count is exactly one.
            const QString citiesText = qs(fillText(faction.cityCount == 1 ? tx.citiesTagOne : tx.citiesTag, {{"count", std::to_string(faction.cityCount)}}));
            const QString officersText =
                qs(fillText(faction.officerCount == 1 ? tx.officersTagOne : tx.officersTag, {{"count", std::to_string(faction.officerCount)}}));
            const QString separator = qs(tx.separatorBetweenTheTwoTags);
            const QFontMetrics tagMetrics(Fonts::ui(tagSize));
            // Estimated width: the text advance, two icons with their spacing (tagSize + 4 each)
            // and 16 for the gaps. With tagSize 12 and 120 pixels of text, this gives 168, which
            // fits only on a card at least 188 wide, after its 10-pixel side margins.
            const int rowWidth = tagMetrics.horizontalAdvance(citiesText + separator + officersText) + 2 * (tagSize + 4) + 16;
            if (rowWidth <= cardWidth - 20) {
                auto* tags = new QHBoxLayout;
                tags->setSpacing(4);
                tags->addStretch(1);
                tags->addWidget(infoTag("location_city", citiesText, tagSize));
                tags->addWidget(textLabel(separator, Fonts::ui(tagSize), palette::mutedText));
                tags->addWidget(infoTag("people", officersText, tagSize));
                tags->addStretch(1);
                col->addLayout(tags);
            } else {
                // A narrow card: the two tags one above the other.
                col->addWidget(infoTag("location_city", citiesText, tagSize), 0, Qt::AlignHCenter);
                col->addWidget(infoTag("people", officersText, tagSize), 0, Qt::AlignHCenter);
            }
            // Shown only when the tier allows it and the faction has a capital.
            if (layout.capitalLine && !faction.capital.empty()) {
                auto* capitalRow = new QHBoxLayout;
                capitalRow->setSpacing(3);
                capitalRow->addStretch(1);
                auto* star = new QLabel;
                star->setPixmap(Icons::pixmap("star", tagSize + 1, withOpacity(palette::gold, 0.8)));
                capitalRow->addWidget(star);
                auto* capital = new entry::ElidedText(qs(faction.displayCapital()), Fonts::ui(tagSize),
                                                      withOpacity(palette::gold, 0.8), 1);
                capital->setObjectName("capitalLine");
                const QFontMetrics fm(Fonts::ui(tagSize));
                // Fixed width, so a long capital name is elided instead of widening the card; 40
                // leaves room for the margins and the star.
                capital->setFixedWidth(std::min(cardWidth - 40, fm.horizontalAdvance(qs(faction.displayCapital())) + 4));
                capitalRow->addWidget(capital);
                capitalRow->addStretch(1);
                col->addLayout(capitalRow);
            }
            QPointer<FactionSelectionPage> self(this);
            // The faction is copied into the handler, and the page is checked through the
            // QPointer, since the card may outlive a rebuild.
            card->onTap = [self, faction] {
                if (self) async::detach(self->onFactionSelected(faction));
            };
            row->addWidget(card, 0, Qt::AlignTop);
        }
        row->addStretch(1);
        rows->addLayout(row);
    }
    outer->addLayout(rows);
    outer->addStretch(1);
    return page;
}

}  // namespace th
