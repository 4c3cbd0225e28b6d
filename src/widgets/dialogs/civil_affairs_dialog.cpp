/*
 * Builds and runs the civil-posting dialog. civilPostingCities picks the faction's cities that
 * have no civil officer and sorts them, and CivilAffairsDialog shows them as tappable tiles, with
 * sort chips above the list and an estimate panel for the chosen city below it. Every change of
 * state goes through refresh: a sort chip, a tile tap, a language change or a refused
 * confirmation. refresh resets the texts and chip styles, rebuilds the list and the estimates from
 * the live game state, and sizes the card against the navigator. Confirmation checks ownership and
 * vacancy again before it hands the city index to the callback and closes.
 */
#include "models/shown_names.hpp"
#include "widgets/dialogs/civil_affairs_dialog.hpp"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "events/service_registry.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/locale_text.hpp"
#include "i18n/translations.hpp"
#include "models/game_state.hpp"
#include "services/civil_affairs_service.hpp"
#include "services/tutorial_service.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_style.hpp"
#include "widgets/dialogs/fit_scroll_area.hpp"
#include "utils/num.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

using namespace dialog_kit;

namespace {

// Colours shared by the ratio bands, the growth bands, the city-type chips and the estimate chips
// below.
const QColor kGreen = QColor::fromRgba(0xFF6EC48A);
const QColor kLightGreen = QColor::fromRgba(0xFF8FCC6B);
const QColor kCivilAmber = QColor::fromRgba(0xFFE6A84F);
const QColor kOrange = QColor::fromRgba(0xFFE07840);
const QColor kRed = QColor::fromRgba(0xFFEF6B6B);
const QColor kBlue = QColor::fromRgba(0xFF5C9CE6);
const QColor kPurple = QColor::fromRgba(0xFFBB86FC);

// Parallel to kSortNames and to the chip texts in refresh: index i of each array refers to the
// same sort key. build and refresh both loop over all five by index.
constexpr std::array<CitySortType, 5> kSortKeys = {CitySortType::potential, CitySortType::productivity,
                                                   CitySortType::riseRate, CitySortType::disasterRate,
                                                   CitySortType::troops};
// Suffixes of the sort chips' object names, e.g. civilSortChip_riseRate for index 2.
constexpr std::array<const char*, 5> kSortNames = {"potential", "productivity", "riseRate", "disasterRate", "troops"};

/// value / max, and 0 where the maximum is not above 0, so no NaN or infinity reaches a sort or a colour.
double safeRatio(double value, double max) { return max > 0 ? value / max : 0.0; }

// Colour of a tile's type chip. Every type other than 0, 1 and 2 shares the default colour.
QColor cityTypeColor(int cityType) {
    switch (cityType) {
        case 0: return QColor::fromRgba(0xFF9C8672);
        case 1: return kBlue;
        case 2: return kPurple;
        default: return QColor::fromRgba(0xFFA0785C);
    }
}

/// Takes a widget of a rebuilt list out of the dialog at once; it is deleted later, since the tap that
/// rebuilt the list may still be running in it.
void discard(QWidget* widget) {
    widget->hide();
    // Leaving the parent at once takes the old tile out of w.list's children. revealSelectedTile
    // then cannot find a discarded tile that carries the same object name as its replacement.
    widget->setParent(nullptr);
    widget->deleteLater();
}

/// Whether an employed civil officer already serves in the city.
bool hasCivilOfficer(const GameState& state, int cityIdx) { return !state.getCivilOfficersInCity(cityIdx).empty(); }

/// A tappable frame.
class Tile : public QFrame {
public:
    // Keeps the callback by value. An empty function leaves the tile inert apart from its cursor.
    Tile(QWidget* parent, std::function<void()> onTap) : QFrame(parent), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Acts only on a left-button release that is still inside the frame, so a press dragged
        // off the tile selects nothing.
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
        auto tap = m_onTap;  // the tap rebuilds the list this tile is in
        if (tap) tap();
    }

private:
    std::function<void()> m_onTap;
};

/// A small label over a value in `color`.
QFrame* valueChip(QWidget* parent, const QString& name, const QString& labelText, const QString& value,
                  const QColor& color, double backgroundAlpha) {
    // Builds a frame with a 10 px label over a 12 px bold value. The object name scopes the
    // rounded background to this frame, so it does not cascade into the two labels. The value's
    // colour and text are also kept as the properties valueColor and valueText.
    auto* chip = new QFrame(parent);
    chip->setObjectName(name);
    chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 5px; }")
                            .arg(name, dialog_style::rgba(color, backgroundAlpha)));
    chip->setProperty("valueColor", color);
    chip->setProperty("valueText", value);
    auto* v = new QVBoxLayout(chip);
    v->setContentsMargins(4, 2, 4, 2);
    v->setSpacing(0);
    auto* l = new FitLabel(chip, name + "Label");
    l->setText(labelText);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: #BCA58A; font-size: 10px;"));
    auto* val = new FitLabel(chip, name + "Value");
    val->setText(value);
    val->setAlignment(Qt::AlignCenter);
    val->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: bold;").arg(color.name()));
    v->addWidget(l);
    v->addWidget(val);
    return chip;
}

}  // namespace

// Collects one entry per city state of the faction whose city exists and has no civil officer,
// each with a sort value for the chosen key. Potential and the two raw rates use plain numbers;
// productivity and troops use ratios to their maxima.
std::vector<int> civilPostingCities(const GameState& gameState, int factionId, CitySortType key, bool ascending) {
    struct Entry {
        int idx;
        double value;
    };
    std::vector<Entry> entries;
    for (const auto& [idx, cs] : gameState.cityStates) {
        if (cs.factionId != factionId) continue;
        // The city is looked up by cs.cityIdx, not by the map key. A city state whose city is
        // missing is left out rather than listed without figures.
        auto city = gameState.cities.find(cs.cityIdx);
        if (city == gameState.cities.end()) continue;
        if (hasCivilOfficer(gameState, cs.cityIdx)) continue;
        const City& c = city->second;
        double value = 0;
        switch (key) {
            // Potential is the room left to grow: productionMax 800 with productivity 650 gives
            // 150.
            case CitySortType::potential: value = static_cast<double>(c.productionMax) - cs.productivity; break;
            // A ratio, e.g. 650 / 800 = 0.8125. A productionMax of 0 gives 0 through safeRatio.
            case CitySortType::productivity: value = safeRatio(cs.productivity, c.productionMax); break;
            case CitySortType::riseRate: value = cs.riseRate; break;
            case CitySortType::disasterRate: value = cs.disasterRate; break;
            case CitySortType::troops: value = safeRatio(cs.troops, c.troopsMax); break;
        }
        entries.push_back({cs.cityIdx, value});
    }
    // Potential always puts the largest room first; equal values keep the game state's order.
    const bool largestFirst = key == CitySortType::potential || !ascending;
    // For potential the ascending flag is ignored. Tapping its chip again flips the arrow that
    // refresh draws but leaves the order as it is.
    std::stable_sort(entries.begin(), entries.end(), [largestFirst](const Entry& a, const Entry& b) {
        return largestFirst ? a.value > b.value : a.value < b.value;
    });
    std::vector<int> out;
    out.reserve(entries.size());
    for (const auto& e : entries) out.push_back(e.idx);
    return out;
}

// Bands by ratio: 0.8125 is green, 0.5 is amber and 0.49 is red. NaN is caught first; it would
// also fail both comparisons and end red.
QColor civilRatioColor(double ratio) {
    if (std::isnan(ratio)) return kRed;
    if (ratio >= 0.8) return kGreen;
    if (ratio >= 0.5) return kCivilAmber;
    return kRed;
}

// Five bands over the signed growth figure: 80 and up is green, 50 to 79 light green, 0 to 49
// amber, -50 to -1 orange, and below -50 red. For example, -50 is orange and -51 is red.
QColor civilRiseRateColor(int riseRate) {
    if (riseRate >= 80) return kGreen;
    if (riseRate >= 50) return kLightGreen;
    if (riseRate >= 0) return kCivilAmber;
    if (riseRate >= -50) return kOrange;
    return kRed;
}

// Non-owning pointers to the widgets that build creates, all owned through Qt's parent tree. The
// contents of list and estimates are cleared and refilled on every refresh; the other widgets last
// as long as the dialog.
struct CivilAffairsDialog::Widgets {
    QLabel* title = nullptr;
    QLabel* prompt = nullptr;
    std::array<QPushButton*, 5> sortChips{};
    QWidget* list = nullptr;
    QVBoxLayout* listLayout = nullptr;
    QWidget* estimates = nullptr;
    QFrame* estimatesDivider = nullptr;
    QVBoxLayout* estimatesLayout = nullptr;
    FitScrollArea* scroll = nullptr;
    QWidget* body = nullptr;
    FormFooter footer;
};

// Passes width 0 to DialogCard; refresh fixes the real width from the navigator's size. build runs
// in the body, after m_w and the other members are set.
CivilAffairsDialog::CivilAffairsDialog(Officer officer, int factionId, std::shared_ptr<GameState> gameState,
                                       std::function<void(int)> onConfirm, QWidget* parent)
    : DialogCard(QStringLiteral("civilAffairsDialog"), 0),
      m_officer(std::move(officer)),
      m_factionId(factionId),
      m_gameState(std::move(gameState)),
      m_onConfirm(std::move(onConfirm)),
      m_w(std::make_unique<Widgets>()) {
    // show creates the card without a parent.
    if (parent) setParent(parent);
    build();
}

CivilAffairsDialog::~CivilAffairsDialog() = default;

// Empty without a game state, which makes rebuildList show the empty-list text.
std::vector<int> CivilAffairsDialog::listedCities() const {
    if (!m_gameState) return {};
    return civilPostingCities(*m_gameState, m_factionId, m_sortKey, m_ascending);
}

// Clears the keep-in-view flag, so the resizes that follow a re-sort do not pull the list back to
// the chosen tile. Example: with potential ascending, a tap on troops gives troops ascending, and
// a second tap gives troops descending.
void CivilAffairsDialog::tapSortChip(CitySortType key) {
    m_keepSelectedInView = false;
    if (key == m_sortKey) {
        m_ascending = !m_ascending;
    } else {
        m_sortKey = key;
        m_ascending = true;
    }
    refresh();
}

// Refreshes first so the new tile exists, then reveals it. The flag stays set, so later resizes,
// such as the estimate panel opening, reveal the tile again through eventFilter.
void CivilAffairsDialog::selectCity(int cityIdx) {
    m_selected = cityIdx;
    m_keepSelectedInView = true;
    refresh();
    revealSelectedTile();
}

// Looks the tile up by object name among the list's direct children. Margins of 0, 0 make the
// scroll area move just enough to bring the tile into view. Nothing happens when no city is chosen
// or when the player has scrolled since the tap.
void CivilAffairsDialog::revealSelectedTile() {
    auto& w = *m_w;
    if (!m_keepSelectedInView || !m_selected) return;
    if (auto* tile = w.list->findChild<QWidget*>(QStringLiteral("civilCityTile_%1").arg(*m_selected),
                                                 Qt::FindDirectChildrenOnly))
        w.scroll->ensureWidgetVisible(tile, 0, 0);
}

bool CivilAffairsDialog::eventFilter(QObject* watched, QEvent* event) {
    // The estimate opening under the list takes room from it once the dialog has laid itself out again;
    // the chosen tile must not end up cut at the list's foot. The scroll range is set after this event,
    // so the reveal waits for it.
    if (event->type() == QEvent::Resize && m_keepSelectedInView &&
        (watched == m_w->scroll->viewport() || watched == m_w->body))
        QMetaObject::invokeMethod(this, [this] { revealSelectedTile(); }, Qt::QueuedConnection);
    // Every event still goes on to the base filter, so the viewport and the body receive their
    // resizes as usual. The queued call has this as its context, so Qt drops it if the dialog is
    // destroyed first.
    return DialogCard::eventFilter(watched, event);
}

// Lays the card out from top to bottom: the title row and a divider; a scroll area holding the
// prompt row, its five sort chips and the list; a divider and the estimate panel outside the
// scroll area; then a last divider and the footer. Texts stay empty here until retranslate runs
// refresh.
void CivilAffairsDialog::build() {
    auto& w = *m_w;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 12);
    v->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(iconLabel(this, QStringLiteral("account_balance"), palette::gold, 22));
    w.title = label(this, QStringLiteral("civilAffairsTitle"),
                    QStringLiteral("font-weight: bold; font-size: 16px; color: #D4A574;"));
    titleRow->addWidget(w.title, 1);
    v->addLayout(titleRow);
    // Each call makes a fresh one-pixel rule. The middle one is kept in estimatesDivider so that
    // rebuildEstimates can hide it together with the panel.
    auto divider = [this] {
        auto* d = new QFrame(this);
        d->setFixedHeight(1);
        d->setStyleSheet(QStringLiteral("background: rgba(212,165,116,70);"));
        return d;
    };
    v->addWidget(divider());

    // Created without a parent; setWidget on the scroll area takes it over further down.
    w.body = new QWidget;
    w.body->setObjectName(QStringLiteral("civilAffairsBody"));
    auto* b = new QVBoxLayout(w.body);
    b->setContentsMargins(0, 0, 4, 0);
    b->setSpacing(8);
    auto* promptRow = new QHBoxLayout;
    promptRow->setSpacing(4);
    w.prompt = label(w.body, QStringLiteral("civilAffairsPrompt"), QStringLiteral("color: #F0D9B5; font-size: 12px;"),
                     false);
    promptRow->addWidget(w.prompt);
    promptRow->addStretch();
    // Each lambda captures its own key by value, so a chip always sorts by the key it was built
    // for.
    for (int i = 0; i < 5; ++i) {
        auto* chip = new QPushButton(w.body);
        chip->setObjectName(QStringLiteral("civilSortChip_%1").arg(kSortNames[i]));
        chip->setCursor(Qt::PointingHandCursor);
        const CitySortType key = kSortKeys[i];
        connect(chip, &QPushButton::clicked, this, [this, key] { tapSortChip(key); });
        w.sortChips[i] = chip;
        promptRow->addWidget(chip);
    }
    b->addLayout(promptRow);
    w.list = new QWidget(w.body);
    w.list->setObjectName(QStringLiteral("civilAffairsList"));
    w.listLayout = new QVBoxLayout(w.list);
    w.listLayout->setContentsMargins(0, 0, 0, 0);
    w.listLayout->setSpacing(6);
    b->addWidget(w.list);
    // The stretch keeps the list at the top of the body whenever the body is taller than its rows.
    b->addStretch();

    w.scroll = new FitScrollArea(this, QStringLiteral("civilAffairsScroll"));
    w.scroll->setWidget(w.body);
    // Stretch factor 1 gives the scroll area whatever height is left, so the list is what shrinks
    // when the estimate panel appears.
    v->addWidget(w.scroll, 1);
    // Both filters feed eventFilter. The viewport resizes when the dialog's room changes, and the
    // body resizes when the list's height changes.
    w.scroll->viewport()->installEventFilter(this);
    w.body->installEventFilter(this);
    // Any scrolling of the player's own (wheel, bar, keys) leaves the list where he put it.
    connect(w.scroll->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { m_keepSelectedInView = false; });
    // The estimate stays under the list, outside it: a tap anywhere in a long list or a low window shows
    // the chosen city's figures at once, and the list keeps its place.
    w.estimatesDivider = divider();
    v->addWidget(w.estimatesDivider);
    w.estimates = new QWidget(this);
    w.estimates->setObjectName(QStringLiteral("civilAffairsEstimates"));
    w.estimatesLayout = new QVBoxLayout(w.estimates);
    w.estimatesLayout->setContentsMargins(0, 0, 0, 0);
    w.estimatesLayout->setSpacing(6);
    v->addWidget(w.estimates);
    v->addWidget(divider());

    // The footer's confirm button runs confirm(), which checks the city again before anything is
    // handed on.
    w.footer = addFormFooter(v, this, QStringLiteral("civilAffairs"), QStringLiteral("#2E5E8C"), [this] { confirm(); });

    // A language change reruns refresh, which rewrites every text and rebuilds both panels. The
    // retranslate call here makes the first pass.
    retranslateFn = [this] { refresh(); };
    retranslate();
}

// The steps run in this order: texts and chip styles, the footer's state, the list, the estimates,
// and the size last. Sizing last measures the card with the rows that were just shown.
void CivilAffairsDialog::refresh() {
    auto& w = *m_w;
    const auto& c = t().city.civil;
    w.title->setText(QString::fromStdString(fillText(c.title, {{"name", m_officer.displayName()}})));
    w.prompt->setText(qs(c.prompt));
    const std::array<std::string_view, 5> chipTexts = {c.sortChipPotential, c.sortChipProduction, c.sortChipGrowth,
                                                       c.sortChipDisasterPrevention, c.sortChipTroops};
    for (int i = 0; i < 5; ++i) {
        const bool current = kSortKeys[i] == m_sortKey;
        QString text = qs(chipTexts[i]);
        // Only the current chip carries an arrow: ↑ while ascending and ↓ otherwise.
        if (current) text += m_ascending ? QStringLiteral(" ↑") : QStringLiteral(" ↓");
        w.sortChips[i]->setText(text);
        w.sortChips[i]->setProperty("current", current);
        w.sortChips[i]->setStyleSheet(
            current ? QStringLiteral("QPushButton { background: rgba(212,165,116,60); border: 1px solid #D4A574;"
                                     " color: #D4A574; font-weight: bold; font-size: 11px; padding: 3px 7px;"
                                     " min-height: 16px; border-radius: 10px; }")
                    : QStringLiteral("QPushButton { background: transparent; border: 1px solid rgba(212,165,116,60);"
                                     " color: #BCA58A; font-size: 11px; padding: 3px 7px; min-height: 16px;"
                                     " border-radius: 10px; }"));
    }
    w.footer.cancel->setText(qs(c.cancelButton));
    w.footer.confirm->setText(qs(c.confirmButton));
    // Confirm stays disabled until a tile has been tapped. A refused confirmation resets
    // m_selected and so disables it again.
    const bool enabled = m_selected.has_value();
    w.footer.setConfirmEnabled(enabled);
    rebuildList();
    rebuildEstimates();

    // Before show puts the card in a navigator, the width and height fall back to 1280 and 800.
    // show calls refresh again once the card is in place.
    auto* nav = Navigator::of(this);
    const int screenW = nav ? nav->width() : 1280;
    // 85 % of the navigator's width, held between 320 and 520. A 1280 px window gives 1088, cut to
    // 520; a 360 px window gives 306, raised to 320.
    setFixedWidth(static_cast<int>(std::clamp(0.85 * screenW, 320.0, 520.0)));
    // The cap holds whatever the layout settles on later (wrapped texts, late rows): the list scrolls.
    setMaximumHeight(static_cast<int>(0.85 * (nav ? nav->height() : 800)));
    w.scroll->fitCard(this, 0.85);
}

// Empties the list layout, then adds either one empty-state label or one tile per city in
// listedCities order. Each tile carries the city's name, a type chip and four value chips coloured
// by the ratio and growth bands.
void CivilAffairsDialog::rebuildList() {
    auto& w = *m_w;
    // takeAt(0) runs until it returns null, which removes every item. Widgets go through discard,
    // because a tile's own tap can be what runs this rebuild.
    while (auto* item = w.listLayout->takeAt(0)) {
        if (auto* widget = item->widget()) discard(widget);
        delete item;
    }
    const auto& labels = t().city.label;
    const auto cities = listedCities();
    if (cities.empty()) {
        auto* empty = label(w.list, QStringLiteral("civilAffairsEmpty"),
                            QStringLiteral("color: #BCA58A; font-size: 13px; padding: 18px;"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setText(qs(t().city.civil.emptyList));
        w.listLayout->addWidget(empty);
        empty->show();
        return;
    }
    for (int idx : cities) {
        const City& city = m_gameState->cities.at(idx);
        const CityState& cs = m_gameState->cityStates.at(idx);
        // Comparing the empty optional with an int yields false, so no tile is marked while
        // nothing is chosen.
        const bool selected = m_selected == idx;
        // The lambda holds only this and the index. It still works after selectCity's rebuild
        // discards this tile in the middle of the tap.
        auto* tile = new Tile(w.list, [this, idx] { selectCity(idx); });
        // The name scopes the stylesheet and lets revealSelectedTile find the tile, e.g.
        // civilCityTile_12.
        const QString name = QStringLiteral("civilCityTile_%1").arg(idx);
        tile->setObjectName(name);
        tile->setProperty("cityIdx", idx);
        tile->setProperty("selected", selected);
        tile->setStyleSheet(selected ? QStringLiteral("QFrame#%1 { background: rgba(212,165,116,55); border: 2px solid "
                                                      "#D4A574; border-radius: 8px; }")
                                           .arg(name)
                                     : QStringLiteral("QFrame#%1 { background: rgba(0,0,0,70); border: 1px solid "
                                                      "rgba(212,165,116,50); border-radius: 8px; }")
                                           .arg(name));
        auto* tv = new QVBoxLayout(tile);
        tv->setContentsMargins(10, 6, 10, 7);
        tv->setSpacing(5);
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        auto* cityName = label(tile, name + "Name",
                               QStringLiteral("font-weight: bold; font-size: 13px; color: %1;")
                                   .arg(selected ? QStringLiteral("#FFF3DC") : QStringLiteral("#F0D9B5")),
                               false);
        cityName->setText(QString::fromStdString(city.displayName()));
        top->addWidget(cityName);
        const QColor typeColor = cityTypeColor(city.cityType);
        auto* typeChip = label(tile, name + "Type",
                               QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 4px;"
                                              " font-size: 10px; padding: 0px 5px;")
                                   .arg(typeColor.name(), dialog_style::rgba(typeColor, 0.15), dialog_style::rgba(typeColor, 0.6)),
                               false);
        typeChip->setText(QString::fromStdString(cityTypeLabel(city)));
        top->addWidget(typeChip);
        top->addStretch();
        tv->addLayout(top);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(5);
        // troopsMax stays a double for the colour ratio; truncToInt turns it into the whole number
        // shown after the slash.
        const double troopsMax = city.troopsMax;
        const int troopsMaxWhole = truncToInt(troopsMax);
        chips->addWidget(valueChip(tile, name + "Production", qs(labels.production),
                                   QStringLiteral("%1/%2").arg(cs.productivity).arg(city.productionMax),
                                   civilRatioColor(safeRatio(cs.productivity, city.productionMax)), 0.12),
                         1);
        // Growth is shown out of 100 but coloured by civilRiseRateColor's bands, not by a ratio.
        chips->addWidget(valueChip(tile, name + "Growth", qs(labels.growth), QStringLiteral("%1/100").arg(cs.riseRate),
                                   civilRiseRateColor(cs.riseRate), 0.12),
                         1);
        // Disaster prevention is shown and coloured against a fixed 200: 160 / 200 = 0.8 is green
        // and 100 / 200 = 0.5 is amber.
        chips->addWidget(valueChip(tile, name + "Disaster", qs(labels.disasterPrevention),
                                   QStringLiteral("%1/200").arg(cs.disasterRate),
                                   civilRatioColor(cs.disasterRate / 200.0), 0.12),
                         1);
        chips->addWidget(valueChip(tile, name + "Troops", qs(labels.troops),
                                   QStringLiteral("%1/%2").arg(cs.troops).arg(troopsMaxWhole),
                                   civilRatioColor(safeRatio(cs.troops, troopsMax)), 0.12),
                         1);
        tv->addLayout(chips);
        w.listLayout->addWidget(tile);
        // Shown now, not on the next pass of the loop, so the dialog's height counts the new rows at once.
        tile->show();
    }
}

// Clears the estimate panel and hides it, together with its divider, while no city is chosen.
// Otherwise it fills the panel from CivilAffairsService::estimateMonthlyGrowth for the chosen city
// and this officer's politics: a title, a row of four chips and the monthly salary line.
void CivilAffairsDialog::rebuildEstimates() {
    auto& w = *m_w;
    while (auto* item = w.estimatesLayout->takeAt(0)) {
        if (auto* widget = item->widget()) discard(widget);
        // The chip row is a nested layout, so its widgets are taken out of it here. Deleting only
        // the outer item would leave the chips on the panel, since they are children of
        // w.estimates.
        if (auto* layout = item->layout()) {
            while (auto* inner = layout->takeAt(0)) {
                if (auto* widget = inner->widget()) widget->deleteLater(), widget->hide();
                delete inner;
            }
        }
        delete item;
    }
    // Visibility is set before the early returns, so clearing the choice hides the panel even
    // though no estimate is built.
    w.estimatesDivider->setVisible(m_selected.has_value());
    w.estimates->setVisible(m_selected.has_value());
    if (!m_selected || !m_gameState) return;
    auto city = m_gameState->cities.find(*m_selected);
    auto cs = m_gameState->cityStates.find(*m_selected);
    if (city == m_gameState->cities.end() || cs == m_gameState->cityStates.end()) return;
    // The figures depend on this dialog's officer's politics, so the same city can show other
    // figures for another officer.
    const auto e = CivilAffairsService::estimateMonthlyGrowth(city->second, cs->second, m_officer.politics);
    const auto& c = t().city.civil;
    auto* title = label(w.estimates, QStringLiteral("civilEstimateTitle"),
                        QStringLiteral("font-weight: bold; font-size: 12px; color: #D4A574;"), false);
    title->setText(qs(c.estimatePanelTitle));
    w.estimatesLayout->addWidget(title);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    const std::array<std::tuple<const char*, std::string_view, int, QColor>, 4> items = {{
        {"civilEstimateProduction", c.estimateProduction, e.productivity, kBlue},
        {"civilEstimateGrowth", c.estimateGrowth, e.riseRate, kGreen},
        {"civilEstimateDisaster", c.estimateDisasterPrevention, e.disasterRate, kCivilAmber},
        {"civilEstimateTroops", c.estimateTroops, e.troops, kPurple},
    }};
    for (const auto& [name, text, value, color] : items) {
        // Background alpha 0 leaves only the coloured value. Every figure gets a + prefix, so 12
        // shows as +12.
        auto* item = valueChip(w.estimates, QString::fromLatin1(name), qs(text), QStringLiteral("+%1").arg(value),
                               color, 0.0);
        row->addWidget(item, 1);
        // Shown explicitly, like the list tiles: widgets added to a parent that is already visible
        // stay hidden until show is called.
        item->show();
    }
    w.estimatesLayout->addLayout(row);
    auto* cost = label(w.estimates, QStringLiteral("civilEstimateCost"),
                       QStringLiteral("color: #EF6B6B; font-size: 12px; font-weight: bold;"), false);
    cost->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cost->setText(QString::fromStdString(fillText(c.monthlyCost, {{"salary", std::to_string(e.salary)}})));
    w.estimatesLayout->addWidget(cost);
    title->show();
    cost->show();
}

// Checks the chosen city against the live game state. On a refusal it shows a two-second warning,
// drops the choice and refreshes, and the dialog stays open. Otherwise it completes the tutorial
// step if that step is current, passes the index to onConfirm and closes.
void CivilAffairsDialog::confirm() {
    if (!m_selected) return;
    const int cityIdx = *m_selected;
    // The game runs while the dialog is open: the city may have fallen or gained a civil officer.
    if (m_gameState) {
        auto cs = m_gameState->cityStates.find(cityIdx);
        const bool stillOurs = cs != m_gameState->cityStates.end() && cs->second.factionId == m_factionId;
        if (!stillOurs || hasCivilOfficer(*m_gameState, cityIdx)) {
            auto city = m_gameState->cities.find(cityIdx);
            // The name is empty when the city itself is gone from the game state.
            const std::string name = city == m_gameState->cities.end() ? std::string() : city->second.displayName();
            const auto& c = t().city.civil;
            // stillOurs picks the message: a city that is still owned can only have been refused
            // because it already has a civil officer.
            const std::string message = fillText(stillOurs ? c.alreadyHasCivilOfficer : c.noLongerOwned, {{"city", name}});
            QuickMessageOverlay::show(this, QString::fromStdString(message),
                                      {.icon = QStringLiteral("warning"),
                                       .backgroundColor = QColor::fromRgba(0xDDFF9800),
                                       .durationMs = 2000});
            m_selected.reset();
            refresh();
            return;
        }
    }
    // Advances the tutorial only when confirmCivil is the current step of an active tutorial.
    if (auto tutorial = serviceRegistry().find<TutorialService>();
        tutorial && tutorial->isActive() && tutorial->currentStep() == TutorialStep::confirmCivil)
        tutorial->completeStep(TutorialStep::confirmCivil);
    // A copy is called, as in Tile, so the function object outlives whatever the call tears down.
    auto onConfirm = m_onConfirm;
    if (onConfirm) onConfirm(cityIdx);
    // Closes only after the callback has run, so the callback runs while the dialog still exists.
    closeWithout(this);
}

// Creates the card without a parent and shows it in the navigator. It refreshes once the card is
// in place, then waits for the close.
async::Task<void> CivilAffairsDialog::show(QWidget* context, const Officer& officer, int factionId,
                                           std::shared_ptr<GameState> gameState, std::function<void(int)> onConfirm) {
    auto* nav = Navigator::of(context);
    if (!nav) co_return;
    auto* card = new CivilAffairsDialog(officer, factionId, std::move(gameState), std::move(onConfirm));
    auto pending = nav->showDialog(card, barrier(true));
    card->refresh();  // sized against the window now that it is in the navigator
    co_await pending;
}

}  // namespace th
