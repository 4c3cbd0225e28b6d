// Orders given from the side panel's officer list and from the city dialogs, with the real dialogs on
// the running game, checking the game state after each and following a march until the army arrives.
#include "screens/main_map_fixture.hpp"

#include <QPushButton>

#include "screens/main_map/officer_panel.hpp"
#include "screens/main_map/side_panel.hpp"
#include "widgets/dialogs/app_game_dialogs.hpp"

namespace th {
namespace {

class SidePanelOrdersTest : public test::MainMapFixture {
protected:
    void SetUp() override {
        test::MainMapFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        GameDialogs::install(std::make_shared<AppGameDialogs>());
        open();
    }

    std::string topName() const {
        QWidget* top = nav()->topContent();
        return top && top != page.data() ? top->objectName().toStdString() : "";  // "" for the map itself
    }
    /// Clicks the named widget of the dialog on top and lets it settle.
    void tap(const QString& name) {
        QWidget* top = nav()->topContent();
        QWidget* w = top ? top->findChild<QWidget*>(name) : nullptr;
        ASSERT_NE(w, nullptr) << name.toStdString() << " in " << topName();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        wait(300);
    }
    /// Opens the officer list and taps the officer's row; the real officer menu opens on top.
    void openMenuFromPanel(int officerId) {
        if (page->activeSidePanel() != MainMapPage::SidePanel::officers)
            page->toggleSidePanel(MainMapPage::SidePanel::officers);
        wait(300);
        auto* host = dynamic_cast<main_map::SidePanelHost*>(page->findChild<QWidget*>("sidePanel"));
        ASSERT_TRUE(host && host->list());
        auto* list = dynamic_cast<main_map::OfficerPanel*>(host->list());
        ASSERT_TRUE(list);
        for (auto* card : list->cardList()->cards()) {
            if (card->property("officerId").toInt() != officerId) continue;
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(8, 8));
            wait(300);
            ASSERT_EQ(topName(), "officerMenu");
            return;
        }
        FAIL() << "no row for officer " << officerId;
    }
    /// The player's standby officers in cities the player holds, in state order.
    std::vector<int> standbyOfficers() const {
        std::vector<int> out;
        for (const auto& [id, s] : state->officerStates) {
            if (s.factionId != playerId() || s.employmentStatus != OfficerEmploymentStatus::employed) continue;
            if (s.taskStatus != OfficerTaskStatus::standby || !s.cityIdx) continue;
            auto cs = state->cityStates.find(*s.cityIdx);
            if (cs != state->cityStates.end() && cs->second.factionId == playerId()) out.push_back(id);
        }
        return out;
    }
    const OfficerState& officer(int id) const { return state->officerStates.at(id); }
    bool inGarrison(int cityIdx, int id) const {
        const auto& list = state->cityStates.at(cityIdx).officers;
        return std::find(list.begin(), list.end(), id) != list.end();
    }
};

TEST_F(SidePanelOrdersTest, OrdersFromTheOfficerListChangeTheGame) {
    const auto standby = standbyOfficers();
    ASSERT_GE(standby.size(), 3u);

    // Civil posting: the first city tile offered.
    const int civil = standby[0];
    openMenuFromPanel(civil);
    tap("officerMenuCivil");
    ASSERT_EQ(topName(), "civilAffairsDialog");
    QWidget* tile = nullptr;
    for (auto* w : nav()->topContent()->findChildren<QWidget*>())
        if (w->objectName().startsWith("civilCityTile_") && w->isVisible()) {
            tile = w;
            break;
        }
    ASSERT_TRUE(tile);
    const int civilCity = tile->objectName().mid(QStringLiteral("civilCityTile_").size()).toInt();
    tap(tile->objectName());
    tap("civilAffairsConfirm");
    EXPECT_EQ(officer(civil).taskStatus, OfficerTaskStatus::civilAffairs);
    EXPECT_EQ(officer(civil).cityIdx, civilCity);
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::officers) << "the panel stays open under the menu";

    // Diplomat posting to the first faction offered.
    const int diplomat = standby[1];
    openMenuFromPanel(diplomat);
    tap("officerMenuDiplomacy");
    QWidget* candidate = nullptr;
    for (auto* w : nav()->topContent()->findChildren<QWidget*>())
        if (w->objectName().startsWith("diplomatCandidate_") && w->objectName() != "diplomatCandidateName" &&
            w->objectName() != "diplomatCandidateCapital") {
            candidate = w;
            break;
        }
    ASSERT_TRUE(candidate) << topName();
    const int target = candidate->objectName().mid(QStringLiteral("diplomatCandidate_").size()).toInt();
    tap(candidate->objectName());
    ASSERT_EQ(topName(), "diplomatConfirm");
    tap("diplomatConfirmConfirm");
    EXPECT_EQ(officer(diplomat).taskStatus, OfficerTaskStatus::diplomacy);
    auto posting = state->getDiplomatAssignmentByOfficer(diplomat);
    ASSERT_TRUE(posting);
    EXPECT_EQ(posting->toFactionId, target);
    EXPECT_EQ(posting->fromFactionId, playerId());

    // Expedition from standby: armed in his city and garrisoned there.
    const int general = standby[2];
    const int home = *officer(general).cityIdx;
    openMenuFromPanel(general);
    tap("officerMenuExpedition");
    tap("expeditionConfirm");
    EXPECT_EQ(officer(general).taskStatus, OfficerTaskStatus::onExpedition);
    ASSERT_TRUE(officer(general).army);
    EXPECT_GT(officer(general).army->totalTroops(), 0);
    EXPECT_TRUE(inGarrison(home, general));

    // Details, then the march order: the panel closes and the screen waits for a target.
    openMenuFromPanel(general);
    tap("officerMenuDetails");
    EXPECT_EQ(topName(), "officerDetailsDialog");
    while (nav()->depth() > 2) nav()->pop();  // the map's route stays
    wait(300);
    openMenuFromPanel(general);
    tap("officerMenuMarch");
    EXPECT_TRUE(page->isMarchSelectionMode());
    ASSERT_TRUE(page->marchOfficer());
    EXPECT_EQ(page->marchOfficer()->id, general);
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::none);
    EXPECT_EQ(pauses("side_panel"), 0);
    EXPECT_EQ(topName(), "");
    page->cancelMarchSelection();
}

TEST_F(SidePanelOrdersTest, RowsOfAnOpenOfficerListActOnTheLiveGame) {
    const auto standby = standbyOfficers();
    ASSERT_GE(standby.size(), 3u);
    // Reserves for one full army and a half: the second expedition from the same open list gets what the
    // first one left, not the reserves the list was opened with.
    Faction faction = *state->selectedFaction();
    faction.reserveCavalry = faction.reserveArcher = faction.reserveSpearman = 3000;
    state->updateFaction(faction);
    openMenuFromPanel(standby[0]);
    tap("officerMenuExpedition");
    tap("expeditionConfirm");
    ASSERT_TRUE(officer(standby[0]).army);
    const int first = officer(standby[0]).army->totalTroops();
    ASSERT_GT(first, 0);
    ASSERT_LT(first, 9000);
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::officers);

    QuickMessageOverlay::clear();
    openMenuFromPanel(standby[1]);
    tap("officerMenuExpedition");
    tap("expeditionConfirm");
    EXPECT_NE(toastText(), QString::fromUtf8("出征未能执行：兵力储备不足或武将状态已变"));
    ASSERT_TRUE(officer(standby[1]).army) << "armed with what was left";
    EXPECT_GT(officer(standby[1]).army->totalTroops(), 0);
    EXPECT_LE(officer(standby[1]).army->totalTroops(), 9000 - first);
    const Faction after = *state->selectedFaction();
    EXPECT_GE(std::min({after.reserveCavalry, after.reserveArcher, after.reserveSpearman}), 0);

    // Captured while the date chip lets the game run under the open list: the list shows it on the next
    // day, and the row opens the captive's menu.
    const int captive = standby[2];
    ASSERT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::officers);
    state->updateOfficerState(officer(captive).copyWith({.employmentStatus = OfficerEmploymentStatus::captured}));
    QTest::mouseClick(page->findChild<QWidget*>("dateChip"), Qt::LeftButton);
    ASSERT_FALSE(clock().isPaused());
    const int day = clock().getCurrentDay();
    for (int i = 0; i < 100 && clock().getCurrentDay() == day; ++i) wait(50);
    ASSERT_GT(clock().getCurrentDay(), day);
    wait(300);  // the computer's day ends a moment after the date turns
    auto* host = dynamic_cast<main_map::SidePanelHost*>(page->findChild<QWidget*>("sidePanel"));
    ASSERT_TRUE(host && host->list());
    QWidget* row = nullptr;
    for (auto* card : dynamic_cast<main_map::OfficerPanel*>(host->list())->cardList()->cards())
        if (card->property("officerId").toInt() == captive) row = card;
    ASSERT_TRUE(row);
    EXPECT_NE(row->findChild<QWidget*>("capturedChip"), nullptr) << "the list shows the day's state";
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(8, 8));
    wait(300);
    EXPECT_EQ(topName(), "capturedOfficerMenu");
}

TEST_F(SidePanelOrdersTest, AMarchConfirmedFromTheCityDialogsIsCarriedOut) {
    // An officer armed through the officer list's expedition stands in his city's garrison.
    const auto standby = standbyOfficers();
    ASSERT_FALSE(standby.empty());
    const int general = standby.front();
    const int home = *officer(general).cityIdx;
    openMenuFromPanel(general);
    tap("officerMenuExpedition");
    tap("expeditionConfirm");
    ASSERT_TRUE(officer(general).army);
    page->closeSidePanel();
    wait(300);

    // A neighbour the route service reaches, preferably one nobody holds.
    const auto& paths = serviceRegistry().get<PathFindingService>();
    std::optional<int> target;
    for (int link : state->cities.at(home).links) {
        auto cs = state->cityStates.find(link);
        const bool empty = cs == state->cityStates.end() || !cs->second.factionId;
        const bool own = !empty && *cs->second.factionId == playerId();
        if ((!empty && !own) || !paths.findPath(playerId(), home, link)) continue;
        if (!target || empty) target = link;
        if (empty) break;
    }
    ASSERT_TRUE(target);

    // City detail → the officer's garrison card → march → the target on the map → confirm.
    page->showCityDetail(state->cities.at(home));
    wait(300);
    ASSERT_EQ(topName(), "cityDetail");
    tap(QStringLiteral("garrisonCard_%1").arg(general));
    ASSERT_EQ(topName(), "officerMenu");
    tap("officerMenuMarch");
    ASSERT_TRUE(page->isMarchSelectionMode());
    EXPECT_EQ(topName(), "") << "the city detail closed for the selection";
    page->showCityDetail(state->cities.at(*target));
    wait(300);
    ASSERT_EQ(topName(), "marchConfirm");
    QWidget* top = nav()->topContent();
    auto* go = top->findChild<QWidget*>("marchConfirmMarch");
    if (!go || !go->isVisible()) go = top->findChild<QWidget*>("marchConfirmAttack");
    ASSERT_TRUE(go && go->isVisible());
    QTest::mouseClick(go, Qt::LeftButton, {}, go->rect().center());
    wait(300);
    EXPECT_FALSE(page->isMarchSelectionMode());
    EXPECT_EQ(officer(general).targetCityIdx, *target) << "on the road";

    // The clock runs; the army walks the road and settles in the target.
    clock().clearAllPauseReasons();
    for (int i = 0; i < 600 && officer(general).targetCityIdx; ++i) wait(100);
    ASSERT_FALSE(officer(general).targetCityIdx) << "the army arrived";
    EXPECT_EQ(officer(general).cityIdx, *target);
    EXPECT_EQ(officer(general).taskStatus, OfficerTaskStatus::onExpedition);
    EXPECT_EQ(state->cityStates.at(*target).factionId, playerId());
    EXPECT_TRUE(inGarrison(*target, general));
    EXPECT_FALSE(inGarrison(home, general));
}

}  // namespace
}  // namespace th
