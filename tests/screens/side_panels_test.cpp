// The side panel of the main map screen and its three lists: on a small hand-made game for the
// sorting, colours and edge cases, and on the running game in a real window for the host.
#include "screens/main_map_fixture.hpp"

#include <QLabel>
#include <QPushButton>

#include <cmath>

#include "i18n/locale_settings.hpp"
#include "models/enums.hpp"
#include "screens/main_map/city_panel.hpp"
#include "screens/main_map/faction_panel.hpp"
#include "screens/main_map/officer_panel.hpp"
#include "screens/main_map/side_panel.hpp"
#include "services/tutorial_service.hpp"
#include "theme/style.hpp"

namespace th {
namespace {

using main_map::CardList;
using main_map::CityPanel;
using main_map::FactionPanel;
using main_map::OfficerPanel;
using main_map::PanelCard;
using main_map::SegmentLabel;
using main_map::SidePanelHost;

// Reference colours the list cells and helpers are compared against. The tests only check them for
// equality with what the panel code returns.
const QColor kGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kLightGreen = QColor::fromRgba(0xFF8BC34A);
const QColor kOrange = QColor::fromRgba(0xFFFF9800);
const QColor kDeepOrange = QColor::fromRgba(0xFFFF5722);
const QColor kRed = QColor::fromRgba(0xFFF44336);
const QColor kMuted = QColor::fromRgba(0xFFBCA58A);

// Puts the same troop count in all six divisions, so the army's total is six times the argument.
// For example, armyOf(500, 150) gives the 3000 troops the officer card shows.
Army armyOf(int troopsEach, int morale) {
    Army a;
    a.mainForce = a.vanguard = a.leftWing = a.rightWing = a.leftReserve = a.rightReserve = troopsEach;
    a.morale = morale;
    return a;
}

/// Cards of a list in order, with one of their integer properties.
std::vector<int> ids(const CardList* list, const char* property) {
    // Reads the property from each card in the list's current order, so the result shows both
    // which cards are present and how they are sorted. A missing property reads as 0 through
    // toInt.
    std::vector<int> out;
    for (auto* card : list->cards()) out.push_back(card->property(property).toInt());
    return out;
}

// Returns the first card whose integer property equals the value, or null when none does. Callers
// that dereference the result rely on the fixture having built that card.
QWidget* cardWith(const CardList* list, const char* property, int value) {
    for (auto* card : list->cards())
        if (card->property(property).toInt() == value) return card;
    return nullptr;
}

// Looks up a named child of the card and returns it only if it is a SegmentLabel. Otherwise, or
// when there is no such child, the dynamic_cast yields null.
SegmentLabel* segmentsOf(QWidget* card, const QString& name) {
    return dynamic_cast<SegmentLabel*>(card->findChild<QWidget*>(name));
}

/// The cards anywhere under `w`.
std::vector<PanelCard*> cardsUnder(QWidget* w) {
    // Collects only visible PanelCards among all QFrame descendants. Hidden cards are left out, so
    // an emptiness check means nothing is on screen.
    std::vector<PanelCard*> out;
    for (auto* f : w->findChildren<QFrame*>())
        if (auto* card = dynamic_cast<PanelCard*>(f); card && card->isVisible()) out.push_back(card);
    return out;
}

std::string textOf(QWidget* card, const QString& name) {
    auto* w = card->findChild<QWidget*>(name);
    if (!w) return "<none>";
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    return w->property("text").toString().toStdString();
}

/// A small game: the player (1) holds cities 1 to 3 (and a state whose city is missing), faction 2
/// holds city 5, faction 3 holds nothing and is at war with the player.
class SidePanelListTest : public ::testing::Test {
protected:
    // Each test gets a fresh state and a cleared service registry, with the fake dialogs installed
    // so officer menus are recorded instead of shown. Cities 4 and 18 have a state but no record,
    // and faction 2's avatar file does not exist; the tests below rely on these gaps.
    void SetUp() override {
        AppPlatform::setDataDir(TH_SOURCE_DIR);
        GameDialogs::install(dialogs);
        serviceRegistry().clear();
        state = std::make_shared<GameState>(GameState::Fields{});
        // The selected faction is the player: faction 1 gets the player badge and the gold border.
        state->selectedFactionId = 1;
        // Stored order 2, 1, 3: the faction list keeps it.
        state->factions.insert_or_assign(2, Faction{.id = 2, .name = "曹操", .nameTrad = "曹操", .capital = "戊城",
                                                    .avatarPath = "assets/officers/none_such.png"});
        // Faction 1's capital names city 1, which makes city 1 the capital card in the city list.
        state->factions.insert_or_assign(1, Faction{.id = 1, .name = "刘备", .nameTrad = "劉備", .capital = "甲城"});
        state->factions.insert_or_assign(3, Faction{.id = 3, .name = "袁绍", .capital = ""});
        // The war relation between 1 and 3 is what the faction card's relation icon and colour are
        // taken from.
        state->factionRelations.insert_or_assign(relationKey(1, 3), FactionRelation{.factionAId = 1, .factionBId = 3,
                                                                                     .relationValue = -100, .isAtWar = true});
        addCity({.idx = 1, .nameSimp = "甲城", .nameTrad = "甲城", .productionMax = 100, .troopsMax = 1000, .cityType = 2},
                {.cityIdx = 1, .factionId = 1, .troops = 500, .productivity = 80, .riseRate = 80, .disasterRate = 100,
                 .officers = {11, 13}});
        addCity({.idx = 2, .nameSimp = "乙城", .nameTrad = "乙城", .productionMax = 100, .troopsMax = 1000, .cityType = 4},
                {.cityIdx = 2, .factionId = 1, .troops = 999, .productivity = 50, .riseRate = -51, .disasterRate = 199});
        addCity({.idx = 3, .nameSimp = "丙城", .nameTrad = "丙城", .cityType = 7, .cityTypeName = "港口"},
                {.cityIdx = 3, .factionId = 1});
        // A city state with no City record: the city list skips it, but the faction card still
        // counts it among the player's four cities.
        state->cityStates.insert_or_assign(4, CityState{.cityIdx = 4, .factionId = 1, .productivity = 999});
        addCity({.idx = 5, .nameSimp = "戊城", .nameTrad = "戊城", .productionMax = 100},
                {.cityIdx = 5, .factionId = 2, .productivity = 100});
        // Officer 11 garrisons city 1 with an army of 3000. Officer 13 marches towards city 2 with
        // 1800. Officer 14 is on expedition without an army. These three cover every kind of
        // expedition row.
        addOfficer(11, {.force = 90, .command = 70},
                   {.taskStatus = OfficerTaskStatus::onExpedition, .army = armyOf(500, 150), .cityIdx = 1});
        addOfficer(12, {.force = 50, .command = 95}, {.taskStatus = OfficerTaskStatus::civilAffairs, .cityIdx = 1});
        addOfficer(13, {.force = 60, .command = 60},
                   {.taskStatus = OfficerTaskStatus::onExpedition, .army = armyOf(300, 90), .targetCityIdx = 2});
        addOfficer(14, {.force = 70, .command = 40}, {.taskStatus = OfficerTaskStatus::onExpedition, .cityIdx = 2});
        addOfficer(15, {.force = 40, .command = 80}, {.taskStatus = OfficerTaskStatus::diplomacy});
        // A captured officer, shown with the captured chip instead of a status chip.
        addOfficer(16, {.force = 30, .command = 20},
                   {.employmentStatus = OfficerEmploymentStatus::captured, .cityIdx = 1});
        addOfficer(17, {.force = 20, .command = 10}, {.cityIdx = 2});
        // An officer state with no officer record: the officer list skips it, while the faction
        // count of 8 includes it.
        state->officerStates.insert_or_assign(18, OfficerState{.officerId = 18, .factionId = 1});  // no record
        addOfficer(21, {}, {.taskStatus = OfficerTaskStatus::diplomacy}, 2);
        // Assignment d1 is the player's diplomat 15, sent to faction 2. Assignment d2 belongs to
        // faction 2 and must never appear on faction 3's card.
        state->diplomatAssignments.insert_or_assign(
            "d1", DiplomatAssignment{.id = "d1", .officerId = 15, .fromFactionId = 1, .toFactionId = 2});
        state->diplomatAssignments.insert_or_assign(
            "d2", DiplomatAssignment{.id = "d2", .officerId = 21, .fromFactionId = 2, .toFactionId = 3});
    }
    // Deletes whichever panel show() parented. The QPointer is null if Qt already destroyed it,
    // and deleting null does nothing. The locale is reset because several tests switch it.
    void TearDown() override {
        delete panel;
        GameDialogs::install(nullptr);
        LocaleSettings::setLocale(AppLocale::zhCn);
    }

    // The record and the state are stored separately by index, so a test can give a city a state
    // without a record, as city 4 does.
    void addCity(City city, CityState cs) {
        state->cities.insert_or_assign(city.idx, city);
        state->cityStates.insert_or_assign(cs.cityIdx, cs);
    }
    // Names officers "将" followed by their id; the diplomat mark on faction 2 reads "将15" from
    // this. Officers left free are made employed, while the captured status of 16 is kept.
    void addOfficer(int id, Officer officer, OfficerState s, int faction = 1) {
        officer.id = id;
        officer.name = "将" + std::to_string(id);
        state->officers.insert_or_assign(id, officer);
        s.officerId = id;
        s.factionId = faction;
        if (s.employmentStatus == OfficerEmploymentStatus::free) s.employmentStatus = OfficerEmploymentStatus::employed;
        state->officerStates.insert_or_assign(id, s);
    }
    template <class P>
    P* show(P* list) {
        // The panel is remembered so TearDown can delete it. It is placed at 340×760 in the
        // harness window and shown, and settle() lets layout and card building run before the test
        // reads anything.
        panel = list;
        list->setParent(h.window.get());
        list->setGeometry(0, 0, 340, 760);
        h.window->show();
        h.settle();
        return list;
    }
    /// Taps the sort chip with that label.
    void tapChip(QWidget* list, const QString& label) {
        // Matches only visible chips by label and clicks the first one. A missing chip is reported
        // with ADD_FAILURE, which does not stop the test.
        for (auto* w : list->findChildren<QWidget*>("sortChip")) {
            auto* chip = dynamic_cast<main_map::SortChip*>(w);
            if (chip && chip->isVisible() && chip->label() == label) {
                QTest::mouseClick(chip, Qt::LeftButton);
                h.settle();
                return;
            }
        }
        ADD_FAILURE() << "no chip " << label.toStdString();
    }
    // Lists each visible selected chip with its direction. After construction the city list yields
    // exactly one pair, ("产", descending).
    std::vector<std::pair<QString, bool>> selectedChips(QWidget* list) {
        std::vector<std::pair<QString, bool>> out;
        for (auto* w : list->findChildren<QWidget*>("sortChip"))
            if (auto* chip = dynamic_cast<main_map::SortChip*>(w); chip && chip->isVisible() && chip->isSelected())
                out.emplace_back(chip->label(), chip->ascending());
        return out;
    }

    // Supplies the real window and settle() used by show() and tapChip().
    test::WindowHarness h;
    std::shared_ptr<test::FakeGameDialogs> dialogs = std::make_shared<test::FakeGameDialogs>();
    std::shared_ptr<GameState> state;
    // A QPointer, so TearDown does not double-delete a panel Qt has already destroyed.
    QPointer<QWidget> panel;
};

TEST_F(SidePanelListTest, CityListSortsByTheChipInForceAndSkipsCitiesWithoutRecord) {
    // Only cities 1 to 3 have both a record and a player-owned state. Their productivity of 80, 50
    // and the default give 1, 2, 3 descending. City 4 has no record and city 5 belongs to faction
    // 2.
    auto* list = show(new CityPanel(state, state->factions.at(1), {}));
    EXPECT_EQ(ids(list->cardList(), "cityIdx"), (std::vector<int>{1, 2, 3})) << "productivity, descending";
    EXPECT_EQ(selectedChips(list), (std::vector<std::pair<QString, bool>>{{"产", false}}));
    tapChip(list, "产");  // the chip in force reverses
    EXPECT_EQ(ids(list->cardList(), "cityIdx"), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(selectedChips(list), (std::vector<std::pair<QString, bool>>{{"产", true}}));
    tapChip(list, "兵");  // another chip: descending by it
    // Troops 999, 500 and 0 put city 2 first. Tapping a chip that is not in force starts it
    // descending.
    EXPECT_EQ(ids(list->cardList(), "cityIdx"), (std::vector<int>{2, 1, 3}));
    tapChip(list, "升");
    // Rise rates 80, the default and −51 give 1, 3, 2.
    EXPECT_EQ(ids(list->cardList(), "cityIdx"), (std::vector<int>{1, 3, 2}));
    // The list follows the game state at each reload and keeps its sort.
    state->cityStates.at(2).riseRate = 100;
    // City 2's rise rate is now 100, above city 1's 80. After the reload it leads, while the
    // rise-rate sort stays in force.
    list->reload();
    EXPECT_EQ(ids(list->cardList(), "cityIdx"), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(list->sortOption(), CitySortOption::riseRate);
}

TEST_F(SidePanelListTest, ColourStepsOfRiseRateAndRatios) {
    const std::vector<std::pair<int, QColor>> rise = {{80, kGreen},  {79, kLightGreen},  {50, kLightGreen},
                                                      {0, kOrange},  {-1, kDeepOrange},  {-50, kDeepOrange},
                                                      {-51, kRed},   {100, kGreen},      {49, kOrange}};
    // The rise-rate bands as these cases pin them: 80 and above is green, 50 to 79 light green, 0
    // to 49 orange, −1 to −50 deep orange, and −51 and below red.
    for (const auto& [v, colour] : rise) EXPECT_EQ(main_map::riseRateColor(v), colour) << v;
    const std::vector<std::pair<double, QColor>> ratios = {
        {0.8, kGreen}, {0.79, kOrange}, {0.5, kOrange}, {0.49, kRed}, {0.0, kRed}, {std::nan(""), kRed},
        {INFINITY, kGreen}, {-INFINITY, kRed}};
    // Ratio bands: 0.8 and above is green, 0.5 up to 0.8 orange, and below 0.5 red. NaN and −∞
    // fall to red, while +∞ counts as green.
    for (const auto& [r, colour] : ratios) EXPECT_EQ(main_map::ratioColor(r), colour) << r;
}

TEST_F(SidePanelListTest, CityCardsShowCapitalCountsTypesAndCellColours) {
    auto* list = show(new CityPanel(state, state->factions.at(1), {}));
    auto valueColour = [&](int city, CitySortOption cell) {
        // Each attribute cell is named "attr_" followed by its sort option's integer value.
        // Segment 1 holds the value, whose colour is read here; a missing label gives an invalid
        // QColor.
        auto* l = segmentsOf(cardWith(list->cardList(), "cityIdx", city), QStringLiteral("attr_%1").arg(int(cell)));
        return l ? l->segments().at(1).color : QColor();
    };
    struct Case {
        int city;
        CitySortOption cell;
        QColor colour;
    };
    const Case cases[] = {
        {2, CitySortOption::productivity, main_map::citySortChip(CitySortOption::productivity).color},  // sorted
        {2, CitySortOption::riseRate, kRed},
        {1, CitySortOption::troops, kOrange},       // 500 of 1000
        {3, CitySortOption::troops, kRed},          // 0 of 0
        {2, CitySortOption::disasterRate, kGreen},  // 199 of 200
        {1, CitySortOption::disasterRate, kOrange},
    };
    // The ratio cases traced: city 1 troops 500/1000 = 0.5 gives orange, city 3's 0/0 is NaN and
    // gives red, and city 2's disaster 199 of 200 gives green. City 1's disaster of 100 gives
    // orange.
    for (const auto& c : cases) EXPECT_EQ(valueColour(c.city, c.cell), c.colour) << c.city << " " << int(c.cell);
    auto* sortedLabel = segmentsOf(cardWith(list->cardList(), "cityIdx", 3), "attr_0");
    // In the sorted cell, segment 0 has weight 500 and the value segment has weight 700, which
    // marks the value as bold.
    EXPECT_EQ(sortedLabel->segments().at(0).weight, 500);
    EXPECT_EQ(sortedLabel->segments().at(1).weight, 700);
    // In a cell that is not sorted, the first segment is drawn in the muted colour.
    EXPECT_EQ(segmentsOf(cardWith(list->cardList(), "cityIdx", 3), "attr_1")->segments().at(0).color, kMuted);

    // Sorted by disaster prevention, that cell takes the option's colour whatever the ratio.
    list->tapSort(CitySortOption::disasterRate);
    // Once another option is in force, productivity cells fall back to ratio colours. City 1 at
    // 80/100 = 0.8 is green and city 2 at 0.5 is orange.
    EXPECT_EQ(valueColour(3, CitySortOption::disasterRate), main_map::citySortChip(CitySortOption::disasterRate).color);
    EXPECT_EQ(valueColour(3, CitySortOption::productivity), kRed) << "0 of 0 is not a number: red";
    EXPECT_EQ(valueColour(1, CitySortOption::productivity), kGreen);
    EXPECT_EQ(valueColour(2, CitySortOption::productivity), kOrange);

    auto* capital = dynamic_cast<PanelCard*>(cardWith(list->cardList(), "cityIdx", 1));
    auto* plain = dynamic_cast<PanelCard*>(cardWith(list->cardList(), "cityIdx", 3));
    EXPECT_EQ(capital->borderColor(), withOpacity(palette::gold, 0.5));
    EXPECT_EQ(textOf(capital, "capitalBadge"), "首都");
    // City 1 lists officers 11 and 13. Only 11 is counted, because 13 is marching towards city 2.
    // Officer 12's civil affairs in city 1 gives the civil count of 1.
    EXPECT_EQ(textOf(capital, "garrisonCount"), "1") << "the marching officer in the list does not count";
    EXPECT_EQ(textOf(capital, "civilCount"), "1");
    EXPECT_EQ(plain->borderColor(), C::cardBorder);
    // City 3 is neither the capital nor staffed, so the badge and both counts are absent rather
    // than showing zero.
    EXPECT_FALSE(plain->findChild<QWidget*>("capitalBadge"));
    EXPECT_FALSE(plain->findChild<QWidget*>("garrisonCount"));
    EXPECT_FALSE(plain->findChild<QWidget*>("civilCount"));
    EXPECT_EQ(textOf(plain, "cityTypeBadge"), "港口") << "an unknown type shows its stored name";
    EXPECT_EQ(plain->findChild<QLabel*>("cityTypeBadge")->property("bg").value<QColor>(), QColor::fromRgba(0xFF9E9E9E));
}

TEST_F(SidePanelListTest, CityTypeBadgesInFourLocales) {
    // A City with only cityType 4 set is enough to read the type badge text in each locale.
    const City pass{.cityType = 4};
    const std::pair<AppLocale, const char*> cases[] = {
        {AppLocale::zhCn, "关卡"}, {AppLocale::zhTw, "關卡"}, {AppLocale::ja, "関所"}, {AppLocale::en, "Pass"}};
    for (const auto& [locale, text] : cases) {
        LocaleSettings::setLocale(locale);
        EXPECT_EQ(main_map::cityTypeText(pass), QString::fromUtf8(text));
    }
    EXPECT_EQ(main_map::cityTypeColor(4), QColor::fromRgba(0xFF6D4C41));
}

TEST_F(SidePanelListTest, ACityTapHandsTheCityAndItsStateToTheScreen) {
    std::vector<int> tapped;
    auto* list = show(new CityPanel(state, state->factions.at(1),
                                    [&](const City& c, const CityState& s) { tapped.push_back(c.idx * 100 + s.troops); }));
    QTest::mouseClick(cardWith(list->cardList(), "cityIdx", 2), Qt::LeftButton);
    EXPECT_EQ(tapped, (std::vector<int>{2 * 100 + 999}));
}

TEST_F(SidePanelListTest, OfficerListSortsAndSkipsOfficersWithoutRecords) {
    // The nullptr argument and empty callbacks are enough for building the list. The menu test
    // below passes real callbacks.
    auto* list = show(new OfficerPanel(state, state->factions.at(1), nullptr, {}));
    // The command values 95, 80, 70, 60, 40, 20 and 10 give this order. Officer 18 has no record
    // and 21 belongs to faction 2, so both are absent, while captured 16 stays.
    EXPECT_EQ(ids(list->cardList(), "officerId"), (std::vector<int>{12, 15, 11, 13, 14, 16, 17})) << "command, descending";
    tapChip(list, "统");
    EXPECT_EQ(ids(list->cardList(), "officerId"), (std::vector<int>{17, 16, 14, 13, 11, 15, 12}));
    tapChip(list, "兵");  // without an army counts as 0, after every army; ties keep the stored order
    // Armies of 3000 and 1800 put 11 and 13 first. The rest all count 0 troops and keep their
    // stored id order: 12, 14, 15, 16, 17.
    EXPECT_EQ(ids(list->cardList(), "officerId"), (std::vector<int>{11, 13, 12, 14, 15, 16, 17}));
    for (auto* card : list->cardList()->cards())
        for (const auto& s : segmentsOf(card, "officerAttributes")->segments())
            EXPECT_EQ(s.color, kMuted) << "sorting by troops highlights no ability";
    tapChip(list, "武");
    auto* attrs = segmentsOf(cardWith(list->cardList(), "officerId", 11), "officerAttributes");
    // Abilities left unset in the Officer aggregate read as 0.
    EXPECT_EQ(attrs->text(), "武90 | 统70 | 智0 | 政0");
    EXPECT_EQ(attrs->segments().at(0).color, main_map::officerSortChip(OfficerSortOption::force).color);
    EXPECT_EQ(attrs->segments().at(0).weight, 700);
    EXPECT_EQ(attrs->segments().at(2).color, kMuted);
}

TEST_F(SidePanelListTest, OfficerStatusChipsAndExpeditionRows) {
    // English is set so the captured chip and army rows can be compared with English text.
    LocaleSettings::setLocale(AppLocale::en);
    auto* list = show(new OfficerPanel(state, state->factions.at(1), nullptr, {}));
    // Builds the expected chip text from the same label() the panel uses, so the cases do not
    // depend on the wording of the translations.
    auto status = [](OfficerTaskStatus s) { return QString::fromUtf8(label(s).data()); };
    struct Case {
        int officer;
        QString chip;  ///< status chip text; empty: the captured chip
        OfficerTaskStatus style;
        bool armyRow;
    };
    const Case cases[] = {
        {17, status(OfficerTaskStatus::standby), OfficerTaskStatus::standby, false},
        {11, status(OfficerTaskStatus::onExpedition) + "·甲城", OfficerTaskStatus::onExpedition, true},
        {13, status(OfficerTaskStatus::onExpedition), OfficerTaskStatus::onExpedition, true},  // marching
        {14, status(OfficerTaskStatus::onExpedition), OfficerTaskStatus::onExpedition, false},  // no army
        {12, status(OfficerTaskStatus::civilAffairs) + "·甲城", OfficerTaskStatus::civilAffairs, false},
        {15, status(OfficerTaskStatus::diplomacy) + "·曹操", OfficerTaskStatus::diplomacy, false},  // stored name
        {16, QString(), OfficerTaskStatus::standby, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.officer);
        QWidget* card = cardWith(list->cardList(), "officerId", c.officer);
        ASSERT_TRUE(card);
        // An empty expected chip marks the captured officer. That card has a captured chip and no
        // status chip.
        if (c.chip.isEmpty()) {
            EXPECT_EQ(textOf(card, "capturedChip"), "Captured");
            EXPECT_FALSE(card->findChild<QWidget*>("statusChip"));
        } else {
            EXPECT_EQ(textOf(card, "statusChip"), c.chip.toStdString());
            // Each status chip's text colour is the ink colour of its status style.
            EXPECT_EQ(card->findChild<QWidget*>("statusChip")->property("color").value<QColor>(),
                      main_map::statusChipStyle(c.style).ink);
        }
        EXPECT_EQ(card->findChild<QWidget*>("armyTroops") != nullptr, c.armyRow);
    }
    // 6 × 500 = 3000 troops, from armyOf(500, 150).
    EXPECT_EQ(textOf(cardWith(list->cardList(), "officerId", 11), "armyTroops"), "Troops: 3000");
    EXPECT_EQ(textOf(cardWith(list->cardList(), "officerId", 11), "armyMorale"), "Morale: 150");
    // A missing posting target leaves the chip without detail.
    state->factions.erase(2);
    list->reload();
    EXPECT_EQ(textOf(cardWith(list->cardList(), "officerId", 15), "statusChip"), label(OfficerTaskStatus::diplomacy));
}

TEST_F(SidePanelListTest, AnOfficerTapOpensHisMenuWithThePanelsCallbacks) {
    int closes = 0;
    // Only onCloseSidePanel is set, so the test can tell that the panel's own callback reaches the
    // menu the fake dialogs record.
    OfficerMenuCallbacks callbacks{.onCloseSidePanel = [&] { ++closes; }};
    auto* list = show(new OfficerPanel(state, state->factions.at(1), nullptr, callbacks));
    QTest::mouseClick(cardWith(list->cardList(), "officerId", 14), Qt::LeftButton);
    ASSERT_EQ(dialogs->count("officerMenu"), 1);
    ASSERT_TRUE(dialogs->lastOfficerMenu && dialogs->lastOfficerMenu->onCloseSidePanel);
    dialogs->lastOfficerMenu->onCloseSidePanel();
    EXPECT_EQ(closes, 1);
}

TEST_F(SidePanelListTest, FactionCardsInStoredOrderWithRelationDiplomatAndCounts) {
    LocaleSettings::setLocale(AppLocale::en);
    std::vector<int> tapped;
    auto* list = show(new FactionPanel(state, [&](const Faction& f) { tapped.push_back(f.id); }));
    // The faction list follows the stored order 2, 1, 3 rather than sorting by id.
    EXPECT_EQ(ids(list->cardList(), "factionId"), (std::vector<int>{2, 1, 3}));
    auto* player = dynamic_cast<PanelCard*>(cardWith(list->cardList(), "factionId", 1));
    EXPECT_EQ(player->borderColor(), withOpacity(palette::gold, 0.5));
    EXPECT_EQ(textOf(player, "playerBadge"), "Player");
    // The player's card shows neither a relation with itself nor a diplomat mark.
    EXPECT_FALSE(player->findChild<QWidget*>("relation"));
    EXPECT_FALSE(player->findChild<QWidget*>("diplomatMark"));
    // Every officer state counts, and every city state, with or without their records.
    EXPECT_EQ(textOf(player, "factionInfo"), "Officers: 8 | Cities: 4 | Capital: 甲城");

    auto* enemy = cardWith(list->cardList(), "factionId", 3);
    // The war relation between 1 and 3 gives the gavel icon, in the colour for the atWar level.
    EXPECT_EQ(enemy->findChild<QWidget*>("relation")->property("icon").toString(), "gavel");
    EXPECT_EQ(enemy->findChild<QWidget*>("relation")->property("color").value<QColor>(),
              QColor::fromRgba(color(FactionRelationLevel::atWar)));
    EXPECT_FALSE(enemy->findChild<QWidget*>("diplomatMark")) << "another faction's diplomat is never shown";
    // Faction 3 holds no officers or cities, and its capital is empty, so the line ends after
    // "Capital: ".
    EXPECT_EQ(textOf(enemy, "factionInfo"), "Officers: 0 | Cities: 0 | Capital: ");

    auto* other = cardWith(list->cardList(), "factionId", 2);
    // The mark names the player's diplomat posted to this faction, taken from assignment d1.
    EXPECT_EQ(textOf(other, "diplomatMark"), "将15");
    EXPECT_EQ(dynamic_cast<PanelCard*>(other)->borderColor(), C::cardBorder);
    state->officers.erase(15);  // a posting whose officer record is gone shows no mark
    list->reload();
    EXPECT_FALSE(cardWith(list->cardList(), "factionId", 2)->findChild<QWidget*>("diplomatMark"));

    // A tap on a faction card hands that faction to the callback given to the panel.
    QTest::mouseClick(cardWith(list->cardList(), "factionId", 3), Qt::LeftButton);
    EXPECT_EQ(tapped, (std::vector<int>{3}));
}

TEST_F(SidePanelListTest, EmblemsFallBackToTheDefaultPortraitThenToTheFirstCharacter) {
    auto* list = show(new FactionPanel(state, {}));
    auto emblem = [&](int faction) {
        return dynamic_cast<main_map::RoundEmblem*>(
            cardWith(list->cardList(), "factionId", faction)->findChild<QWidget*>("emblem"));
    };
    // Faction 2's avatar path does not exist, so the emblem shows Faction::defaultAvatarPath.
    EXPECT_EQ(emblem(2)->shownAsset(), std::string(Faction::defaultAvatarPath)) << "its own picture is missing";
    // A per-process empty data directory, so that the default portrait cannot be found either.
    const auto empty = std::filesystem::temp_directory_path() / ("th_panels_empty_" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    AppPlatform::setDataDir(empty);
    list->reload();
    EXPECT_FALSE(emblem(2)->hasPicture());
    // With no picture at all, the emblem falls back to the first character of the faction's name.
    EXPECT_EQ(emblem(2)->fallback(), "曹");
    // Restores the data directory before removing the temporary one, so later tests find their
    // assets again.
    AppPlatform::setDataDir(TH_SOURCE_DIR);
    std::filesystem::remove_all(empty);
}

// ---- The host on the running game ----

class SidePanelHostTest : public test::MainMapFixture {
protected:
    // Returns null if the page has no "sidePanel" child or it is not a SidePanelHost. Tests assert
    // on it before use.
    SidePanelHost* host() const { return dynamic_cast<SidePanelHost*>(page->findChild<QWidget*>("sidePanel")); }
    void press(const char* button) {
        // Clicks the page's named button. Unlike tapChip, it does not check that the button was
        // found.
        QTest::mouseClick(page->findChild<QPushButton*>(button), Qt::LeftButton);
        settle();
    }
    void tapChip(const QString& label) {
        // Searches chips under the host instead of a single list, because the host's current list
        // is replaced whenever the panel switches.
        for (auto* w : host()->findChildren<QWidget*>("sortChip"))
            if (auto* chip = dynamic_cast<main_map::SortChip*>(w); chip && chip->isVisible() && chip->label() == label) {
                QTest::mouseClick(chip, Qt::LeftButton);
                settle();
                return;
            }
        ADD_FAILURE() << "no chip " << label.toStdString();
    }
};

TEST_F(SidePanelHostTest, ButtonsOpenSwitchAndCloseThePanelHoldingOnePauseReason) {
    open();
    ASSERT_TRUE(host());
    EXPECT_FALSE(host()->isVisible());
    // Each row gives the button name, the panel the page should report, the host's title and the
    // list's object name.
    const std::tuple<const char*, MainMapPage::SidePanel, const char*, const char*> lists[] = {
        {"factionsButton", MainMapPage::SidePanel::factions, "势力", "factionPanel"},
        {"citiesButton", MainMapPage::SidePanel::cities, "城池", "cityPanel"},
        {"officersButton", MainMapPage::SidePanel::officers, "武将", "officerPanel"},
    };
    for (const auto& [button, type, title, list] : lists) {
        SCOPED_TRACE(button);
        press(button);
        EXPECT_EQ(page->activeSidePanel(), type);
        // Opening a list, or switching to another one, keeps exactly one "side_panel" pause reason
        // on the clock.
        EXPECT_EQ(pauses("side_panel"), 1) << "switching lists keeps one reason";
        EXPECT_EQ(host()->title(), QString::fromUtf8(title));
        ASSERT_TRUE(host()->list());
        EXPECT_EQ(host()->list()->objectName(), list);
        EXPECT_FALSE(cardsUnder(host()->list()).empty()) << "the running game fills every list";
    }
    EXPECT_EQ(host()->closeButton()->toolTip(), "关闭");
    QTest::mouseClick(host()->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::none);
    EXPECT_EQ(pauses("side_panel"), 0);

    // The open list's button closes it; the scrim beside the panel closes it too, dropping every count.
    press("citiesButton");
    // A second press of the button for the open list closes the panel.
    press("citiesButton");
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::none);
    EXPECT_EQ(pauses("side_panel"), 0);
    press("officersButton");
    // An extra reason is added on purpose. Closing through the scrim must drop every count of
    // "side_panel", not just one.
    clock().addPauseReason("side_panel");
    // The click lands 50 pixels from the page's right edge, beside the panel, where the scrim
    // takes it.
    QTest::mouseClick(page->findChild<QWidget*>("sidePanelScrim"), Qt::LeftButton, {}, QPoint(page->width() - 50, 400));
    settle();
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::none);
    EXPECT_EQ(pauses("side_panel"), 0);

    // Closing a closed panel leaves a reason held by someone else alone.
    clock().addPauseReason("side_panel");
    // The panel is already closed here, so the reason added just before belongs to someone else
    // and must stay.
    page->closeSidePanel();
    EXPECT_EQ(pauses("side_panel"), 1);
    clock().clearPauseReason("side_panel");
}

TEST_F(SidePanelHostTest, ThePanelSlidesInAndOutAndTakesNoInputWhileClosed) {
    open();
    struct Width {
        int screen;
        int panel;
    };
    // Panel widths for each screen width: 280 at 600, 336 at 800 and 380 at 1000.
    for (const auto& [screen, panelWidth] : {Width{600, 280}, Width{800, 336}, Width{1000, 380}}) {
        h.window->resize(screen, 700);
        root->resize(screen, 700);
        settle();
        // The toggle is called directly, with no button press. Right after it the panel is still
        // left of x = 0.
        page->toggleSidePanel(MainMapPage::SidePanel::cities);
        settle();
        EXPECT_LT(host()->x(), 0) << "it starts off screen";
        wait(110);
        // About half the time, well past half the way (it eases out).
        EXPECT_GT(host()->x(), -panelWidth * 0.4);
        EXPECT_LT(host()->x(), 0);
        wait(150);
        EXPECT_EQ(host()->geometry(), QRect(0, 0, panelWidth, page->height())) << screen;
        // Once open, the panel takes mouse input.
        EXPECT_FALSE(host()->testAttribute(Qt::WA_TransparentForMouseEvents));

        page->closeSidePanel();
        settle();
        // The list is dropped as soon as closing begins, while the panel stops taking input and
        // slides out empty.
        EXPECT_EQ(host()->list(), nullptr) << "it slides out already empty";
        EXPECT_TRUE(host()->testAttribute(Qt::WA_TransparentForMouseEvents));
        wait(110);
        EXPECT_TRUE(host()->isVisible());
        // Mid-way out, the panel is still visible and past half its width. It is hidden at −width
        // only when the slide ends.
        EXPECT_LT(host()->x(), -panelWidth / 2);
        wait(150);
        EXPECT_FALSE(host()->isVisible());
        EXPECT_EQ(host()->x(), -panelWidth);
    }
}

TEST_F(SidePanelHostTest, ReopeningAListStartsWithItsDefaultSort) {
    open();
    press("citiesButton");
    auto* cities = dynamic_cast<CityPanel*>(host()->list());
    ASSERT_TRUE(cities);
    tapChip("兵");
    // The second tap on the chip in force turns the troops sort ascending.
    tapChip("兵");
    EXPECT_EQ(cities->sortOption(), CitySortOption::troops);
    EXPECT_TRUE(cities->ascending());
    // A rebuild of the screen reloads the list with its sort.
    const int before = page->dailyUpdateVersion();
    // Rebuilding the screen bumps dailyUpdateVersion by one and reloads the open list, keeping its
    // sort.
    page->refreshGameUI();
    settle();
    EXPECT_EQ(page->dailyUpdateVersion(), before + 1);
    EXPECT_EQ(dynamic_cast<CityPanel*>(host()->list())->sortOption(), CitySortOption::troops);
    press("citiesButton");
    // Closing and reopening the list builds a fresh one with the default sort: productivity,
    // descending.
    press("citiesButton");
    cities = dynamic_cast<CityPanel*>(host()->list());
    EXPECT_EQ(cities->sortOption(), CitySortOption::productivity);
    EXPECT_FALSE(cities->ascending());

    press("officersButton");
    tapChip("武");
    tapChip("武");
    auto* officers = dynamic_cast<OfficerPanel*>(host()->list());
    EXPECT_EQ(officers->sortOption(), OfficerSortOption::force);
    EXPECT_TRUE(officers->ascending());
    // Switching to another list discards the officer list. Reopening it returns to command,
    // descending.
    press("citiesButton");  // switching away discards the officer list's sort
    press("officersButton");
    officers = dynamic_cast<OfficerPanel*>(host()->list());
    EXPECT_EQ(officers->sortOption(), OfficerSortOption::command);
    EXPECT_FALSE(officers->ascending());
}

TEST_F(SidePanelHostTest, AnOfficerRowOpensTheMenuWithTheScreensCallbacks) {
    open();
    press("officersButton");
    auto* officers = dynamic_cast<OfficerPanel*>(host()->list());
    ASSERT_TRUE(officers);
    auto cards = officers->cardList()->cards();
    ASSERT_FALSE(cards.empty());
    // The first card is whichever officer sorts first in the running game. Any row opens the same
    // menu.
    QTest::mouseClick(cards.front(), Qt::LeftButton);
    settle();
    ASSERT_EQ(dialogs->count("officerMenu"), 1);
    // Inside the screen, both callbacks are set, unlike in the standalone panel test.
    ASSERT_TRUE(dialogs->lastOfficerMenu->onCloseSidePanel && dialogs->lastOfficerMenu->onRefresh);
    // The menu's refresh rebuilds the screen with the panel still open; its locate action closes it.
    dialogs->lastOfficerMenu->onRefresh();
    settle();
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::officers);
    dialogs->lastOfficerMenu->onCloseSidePanel();
    settle();
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::none);
    EXPECT_EQ(pauses("side_panel"), 0);
}

TEST_F(SidePanelHostTest, TheCivilStepOpensTheOfficerListAndARowTapCompletesIt) {
    open();
    auto tutorial = serviceRegistry().find<TutorialService>();
    ASSERT_TRUE(tutorial);
    // The returned value is kept so it outlives the statement.
    auto started = tutorial->start();
    settle();
    // Steps through the tutorial with a cap of 40, so a step that never comes ends in a failed
    // assertion instead of an endless loop.
    for (int i = 0; i < 40 && tutorial->currentStep() != TutorialStep::tapOfficerForCivil; ++i) {
        // The city list is open when the step comes: the screen switches it to the officers.
        if (tutorial->currentStep() == TutorialStep::tapOwnCity) page->toggleSidePanel(MainMapPage::SidePanel::cities);
        tutorial->completeStep(*tutorial->currentStep());
        settle();
    }
    ASSERT_EQ(tutorial->currentStep(), TutorialStep::tapOfficerForCivil);
    // Gives the panel switch time to finish before the active panel is read.
    wait(300);
    ASSERT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::officers);
    auto* officers = dynamic_cast<OfficerPanel*>(host()->list());
    ASSERT_TRUE(officers) << "the officer list replaced the city list";
    // A tap on any officer row completes the civil step and also opens the officer menu.
    QTest::mouseClick(officers->cardList()->cards().front(), Qt::LeftButton);
    settle();
    EXPECT_NE(tutorial->currentStep(), TutorialStep::tapOfficerForCivil);
    EXPECT_EQ(dialogs->count("officerMenu"), 1);
    page->closeSidePanel();
    EXPECT_EQ(pauses("side_panel"), 0);
    // Skipping ends the tutorial so the running game is left without an active step.
    auto skipped = tutorial->skip();
    settle();
}

TEST_F(SidePanelHostTest, PicturesOfTheThreeListsAtThreeTiersInFourLocales) {
    open();
    const std::filesystem::path dir = std::filesystem::path(TH_SCREENSHOT_DIR) / "side_panels";
    std::filesystem::create_directories(dir);
    // A garrisoned army, a marching one and a diplomat, so every kind of row is on the pictures.
    const auto march = armPlayerOfficer();
    ASSERT_TRUE(march);
    const auto& locales = test::fourLocales();
    const std::pair<const char*, MainMapPage::SidePanel> lists[] = {{"factions", MainMapPage::SidePanel::factions},
                                                                    {"cities", MainMapPage::SidePanel::cities},
                                                                    {"officers", MainMapPage::SidePanel::officers}};
    for (const auto& [locale, tag] : locales) {
        LocaleSettings::setLocale(locale);
        for (QSize size : {QSize(800, 600), QSize(1024, 720), QSize(1280, 800)}) {
            h.window->resize(size);
            root->resize(size);
            settle();
            for (const auto& [name, type] : lists) {
                // Each toggle switches the open panel to the next list. The 300 ms wait lets the
                // slide-in finish before x is asserted to be 0.
                page->toggleSidePanel(type);
                wait(300);
                ASSERT_EQ(host()->x(), 0);
                EXPECT_TRUE(page->rect().contains(host()->geometry()));
                // No card is wider than the panel: nothing runs off its right edge.
                for (auto* card : cardsUnder(host()->list()))
                    EXPECT_LE(card->mapTo(host(), QPoint(card->width(), 0)).x(), host()->width()) << name;
                // Files are named by list, locale tag and screen width, for example "cities_" +
                // tag + "_800.png" under side_panels.
                root->grab().save(QString::fromStdString(
                    (dir / (std::string(name) + "_" + tag + "_" + std::to_string(size.width()) + ".png")).string()));
            }
            // Closes the panel after the three lists before the next size is applied.
            page->closeSidePanel();
            settle();
        }
    }
    // Restores the default locale for the tests that follow.
    LocaleSettings::setLocale(AppLocale::zhCn);
}

}  // namespace
}  // namespace th
