// The side panel's city list: the player's cities with their growth, production, defence and troops.
#include "models/shown_names.hpp"
#include "screens/main_map/city_panel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "i18n/locale_text.hpp"
#include "i18n/localized_name.hpp"
#include "models/game_state.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"

namespace th::main_map {

namespace {

using dialog_kit::qs;

// Colour scale shared by `riseRateColor` and `ratioColor`, from best (green) to worst (red).
const QColor kGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kLightGreen = QColor::fromRgba(0xFF8BC34A);
const QColor kOrange = QColor::fromRgba(0xFFFF9800);
const QColor kDeepOrange = QColor::fromRgba(0xFFFF5722);
const QColor kRed = QColor::fromRgba(0xFFF44336);

// Chip order in the sort bar. A chip's index maps back through this array, and `reload` marks the
// selected chip with `static_cast<int>(m_sortOption)`. That only works while this order matches
// the enum's declaration order.
constexpr CitySortOption kOptions[] = {CitySortOption::productivity, CitySortOption::riseRate,
                                       CitySortOption::disasterRate, CitySortOption::troops};

// Reads the one state field a sort option ranks by. The final `return 0` is reached only for a
// value outside the enum.
int sortKey(const CityState& s, CitySortOption option) {
    switch (option) {
        case CitySortOption::productivity: return s.productivity;
        case CitySortOption::riseRate: return s.riseRate;
        case CitySortOption::disasterRate: return s.disasterRate;
        case CitySortOption::troops: return s.troops;
    }
    return 0;
}

/// a / b as a real number, with the IEEE results for a zero maximum (0/0 is not a number).
double ratio(double a, double b) {
    // Example: 30 troops with a maximum of 0 gives +infinity, which shows green. 0 of 0 gives NaN,
    // which shows red.
    if (b != 0) return a / b;
    if (a == 0) return std::nan("");
    return a > 0 ? INFINITY : -INFINITY;
}

}  // namespace

// Each option maps to an icon name, an accent colour and a short label picked by locale. Values
// outside the enum get a default-constructed look.
SortChipLook citySortChip(CitySortOption option) {
    switch (option) {
        case CitySortOption::productivity:
            return {"engineering", QColor::fromRgba(0xFF4DB6AC), qs(byLocale("产", "產", "産", "PRD"))};
        case CitySortOption::riseRate:
            return {"trending_up", QColor::fromRgba(0xFFBA68C8), qs(byLocale("升", "升", "昇", "RSE"))};
        case CitySortOption::disasterRate:
            return {"security", QColor::fromRgba(0xFF64B5F6), qs(byLocale("防", "防", "防", "DEF"))};
        case CitySortOption::troops:
            return {"military_tech", QColor::fromRgba(0xFFFFB74D), qs(byLocale("兵", "兵", "兵", "TRP"))};
    }
    return {};
}

// Example: 65 is light green, 0 is orange, -20 is deep orange and -51 is red.
QColor riseRateColor(int v) {
    if (v >= 80) return kGreen;
    if (v >= 50) return kLightGreen;
    if (v >= 0) return kOrange;
    if (v >= -50) return kDeepOrange;
    return kRed;
}

QColor ratioColor(double r) {
    if (r >= 0.8) return kGreen;  // NaN fails both comparisons: red
    // Example: 0.6 fails the 0.8 test and passes 0.5, so it shows orange.
    if (r >= 0.5) return kOrange;
    return kRed;
}

// Types 0 to 4 have fixed labels; any other type falls back to `cityTypeLabel`.
QString cityTypeText(const City& city) {
    switch (city.cityType) {
        case 0: return qs(byLocale("小都市", "小都市", "小都市", "Small"));
        case 1: return qs(byLocale("中都市", "中都市", "中都市", "Medium"));
        case 2: return qs(byLocale("大都市", "大都市", "大都市", "Large"));
        case 3: return qs(byLocale("战场", "戰場", "戦場", "Battle"));
        case 4: return qs(byLocale("关卡", "關卡", "関所", "Pass"));
        default: return qs(cityTypeLabel(city));
    }
}

// Same type numbering as `cityTypeText`; unknown types are grey.
QColor cityTypeColor(int cityType) {
    switch (cityType) {
        case 0: return QColor::fromRgba(0xFF757575);
        case 1: return QColor::fromRgba(0xFF1E88E5);
        case 2: return QColor::fromRgba(0xFF8E24AA);
        case 3: return QColor::fromRgba(0xFFE53935);
        case 4: return QColor::fromRgba(0xFF6D4C41);
        default: return QColor::fromRgba(0xFF9E9E9E);
    }
}

std::vector<std::pair<City, CityState>> sortedCities(const GameState& state, int factionId, CitySortOption option,
                                                     bool ascending) {
    std::vector<std::pair<City, CityState>> out;
    for (const auto& [idx, cs] : state.cityStates) {
        // States owned by another faction are skipped here, and so are states with no owner, whose
        // `factionId` never equals an id.
        if (cs.factionId != factionId) continue;
        auto city = state.cities.find(cs.cityIdx);
        // A state whose city has no record is dropped instead of shown half-empty.
        if (city == state.cities.end()) continue;
        out.emplace_back(city->second, cs);
    }
    // `stable_sort` keeps equal keys in the order the states were visited. The descending branch
    // swaps the operands instead of negating the test, so the comparison stays a strict ordering.
    std::stable_sort(out.begin(), out.end(), [option, ascending](const auto& a, const auto& b) {
        const int ka = sortKey(a.second, option);
        const int kb = sortKey(b.second, option);
        return ascending ? ka < kb : kb < ka;
    });
    return out;
}

CityPanel::CityPanel(std::shared_ptr<GameState> gameState, Faction faction, CityTap onCityTap, QWidget* parent)
    : SidePanelList(parent), m_gameState(std::move(gameState)), m_faction(std::move(faction)),
      m_onCityTap(std::move(onCityTap)) {
    setObjectName(QStringLiteral("cityPanel"));
    // Filled at once, so the panel shows its cards as soon as it exists.
    reload();
}

void CityPanel::tapSort(CitySortOption option) {
    // `tapSortOption` sets the option and direction from the tap. The whole list is then rebuilt,
    // so the cards' highlighted column follows the new option.
    tapSortOption(m_sortOption, m_ascending, option);
    reload();
}

// Rebuilds both the sort bar and every card on each call, so the chip selection and the rows
// always match the current option and the live game.
void CityPanel::reload() {
    std::vector<SortChipLook> chips;
    for (auto option : kOptions) chips.push_back(citySortChip(option));
    auto* bar = buildSortBar(this, chips, static_cast<int>(m_sortOption), m_ascending,
                             [this](int i) { tapSort(kOptions[i]); });
    replaceSortBar(bar);
    std::vector<QWidget*> cards;
    // The capital may have moved since the panel opened.
    if (auto live = m_gameState->factions.find(m_faction.id); live != m_gameState->factions.end())
        m_faction = live->second;
    for (const auto& [city, cs] : sortedCities(*m_gameState, m_faction.id, m_sortOption, m_ascending))
        cards.push_back(buildCard(city, cs));
    m_cards->setCards(cards);
}

void CityPanel::tapCity(int cityIdx) {
    // The row may have been drawn days ago: the city is read as the game holds it now.
    const auto city = m_gameState->cities.find(cityIdx);
    const auto cs = m_gameState->getCityState(cityIdx);
    if (city == m_gameState->cities.end() || !cs || cs->factionId != m_faction.id) {
        reload();  // lost meanwhile: the list drops its row
        return;
    }
    // The callback and both records are copied first, so a callback that rebuilds this panel or
    // edits the game cannot invalidate what it was given.
    auto tap = m_onCityTap;
    const City c = city->second;
    const CityState state = *cs;
    if (tap) tap(c, state);
}

QWidget* CityPanel::buildCard(const City& city, const CityState& cs) {
    // The capital is matched by the city's simplified name against the faction's `capital` string.
    const bool capital = city.nameSimp == m_faction.capital;
    auto* card = new PanelCard(nullptr, QStringLiteral("cityCard"),
                               capital ? withOpacity(palette::gold, 0.5) : C::cardBorder);
    card->setProperty("cityIdx", city.idx);
    // A card that outlives the panel does nothing on tap, because the guarded pointer is null by
    // then.
    QPointer<CityPanel> self(this);
    card->onTap = [self, idx = city.idx] {
        if (self) self->tapCity(idx);
    };
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(new RoundEmblem(card, {"assets/images/icon_city.png"}, QString()), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    row->addLayout(column, 1);

    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    auto* name = new dialog_kit::FitLabel(card, QStringLiteral("cityName"));
    name->setText(qs(localizedName(city.nameSimp, city.nameTrad, city.nameJa)));
    name->setStyleSheet(QStringLiteral("QLabel { color: #F0D9B5; font-size: 15px; font-weight: bold; }"));
    title->addWidget(name, 0);
    if (capital)
        title->addWidget(badge(card, QStringLiteral("capitalBadge"), qs(byLocale("首都", "首都", "首都", "Capital")),
                               Qt::white, QColor::fromRgba(0xFFFFA000), 9, 4));
    title->addWidget(badge(card, QStringLiteral("cityTypeBadge"), cityTypeText(city), Qt::white,
                           cityTypeColor(city.cityType), 10, 4));
    title->addStretch(1);
    // An officer counts as garrison when on expedition with a city and an army but no target city.
    // The boolean adds 0 or 1, and officers with no state record are skipped.
    int garrisoned = 0;
    for (int id : cs.officers) {
        auto it = m_gameState->officerStates.find(id);
        if (it == m_gameState->officerStates.end()) continue;
        const OfficerState& o = it->second;
        garrisoned += o.taskStatus == OfficerTaskStatus::onExpedition && o.cityIdx && o.army && !o.targetCityIdx;
    }
    if (garrisoned > 0)
        title->addWidget(iconText(card, QStringLiteral("garrisonCount"), "shield", QString::number(garrisoned),
                                  QColor::fromRgba(0xFFF57C00), 11, 13));
    const auto civil = m_gameState->getCivilOfficersInCity(city.idx).size();
    if (civil > 0)
        title->addWidget(iconText(card, QStringLiteral("civilCount"), "account_balance", QString::number(civil),
                                  QColor::fromRgba(0xFF388E3C), 11, 13));
    column->addLayout(title);

    struct Cell {
        CitySortOption option;
        QString label;
        int value;
        QColor scale;
    };
    // Each value is coloured by how full it is: production against `productionMax`, troops against
    // `troopsMax`, and defence against a fixed 200. For example, 120 defence gives 0.6, which
    // shows orange. Growth uses its own thresholds instead.
    const Cell cells[] = {
        {CitySortOption::productivity, qs(byLocale("生产", "生產", "産", "Prod.")), cs.productivity,
         ratioColor(ratio(cs.productivity, city.productionMax))},
        {CitySortOption::riseRate, qs(byLocale("上升", "上升", "昇", "Growth")), cs.riseRate,
         riseRateColor(cs.riseRate)},
        {CitySortOption::disasterRate, qs(byLocale("防灾", "防災", "防", "Def.")), cs.disasterRate,
         ratioColor(cs.disasterRate / 200.0)},
        {CitySortOption::troops, qs(byLocale("城兵", "城兵", "兵", "Troops")), cs.troops,
         ratioColor(ratio(cs.troops, city.troopsMax))},
    };
    auto* attrs = new QHBoxLayout;
    attrs->setSpacing(4);
    for (const auto& cell : cells) {
        // The object name carries the option's enum value, for example `attr_3` for troops.
        auto* l = new SegmentLabel(card, QStringLiteral("attr_%1").arg(static_cast<int>(cell.option)), 12);
        const bool sorted = cell.option == m_sortOption;
        const QColor accent = citySortChip(cell.option).color;
        // The column being sorted by shows label and value in its chip's accent, at heavier
        // weights. The other columns show a muted label and a value coloured by its scale.
        l->setSegments({{cell.label + QStringLiteral(": "), sorted ? accent : kMutedText, sorted ? 500 : 400},
                        {QString::number(cell.value), sorted ? accent : cell.scale, sorted ? 700 : 400}});
        // With the width policy set to ignored and stretch 1, the four cells share the row
        // equally, whatever their text length.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        attrs->addWidget(l, 1);
    }
    column->addLayout(attrs);
    return card;
}

}  // namespace th::main_map
