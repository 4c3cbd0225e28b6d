// The menu's orders that open an order dialog (expedition, civil post, details) carried out on a real
// window, and every order refused with a message when the game has moved on while its dialog was open.
#include "widgets/officer_menu_fixture.hpp"

#include "widgets/dialogs/expedition_dialog.hpp"
#include "models/tutorial_step.hpp"
#include "services/tutorial_service.hpp"
#include "utils/contains.hpp"

using namespace th;

namespace {

class OfficerMenuOrdersTest : public test::OfficerMenuFixture {
protected:
    /// Opens the expedition dialog from the menu and returns the answer its confirm button will give.
    ExpeditionAnswer openExpedition() {
        openMenu(caoCao);
        tap("officerMenuExpedition");
        // dynamic_cast gives null when the top route is some other dialog; EXPECT_NE is used
        // instead of ASSERT_NE because gtest's ASSERT macros can only return from void functions,
        // so a missing dialog is reported here and an empty answer is returned, and the caller's
        // later checks fail.
        auto* dialog = dynamic_cast<ExpeditionDialog*>(top());
        EXPECT_NE(dialog, nullptr) << topName();
        return dialog ? dialog->answer() : ExpeditionAnswer{};
    }
    // Moves the officer to faction 4 as a captured officer, so he no longer waits in the player's
    // faction when a pending order is confirmed.
    void captureCaoCao() {
        setOfficer(caoCao, {.factionId = 4, .employmentStatus = OfficerEmploymentStatus::captured});
    }
    // Hands the city to faction 2 through copyWith, leaving its other fields as they were;
    // cityStates.at throws for an index the game does not have.
    void loseCity(int cityIdx) {
        state->updateCityState(state->cityStates.at(cityIdx).copyWith({.factionId = 2}));
    }
};

// Reads an integer entry of the dialog's answer; std::get throws std::bad_variant_access if that
// entry holds another alternative.
int count(const ExpeditionAnswer& a, const char* key) { return std::get<int>(a.at(key)); }

// The confirmed expedition must match what the dialog offered: its troop split and morale, the
// army placed on the capital's grid position, the officer in the capital's garrison, one refresh
// and one toast quoting the same total.
TEST_F(OfficerMenuOrdersTest, ExpeditionArmsTheOfficerInTheCapital) {
    // Copied by value because the later reference to the player's faction sees the state after the
    // order.
    const Faction before = state->factions.at(player);
    const ExpeditionAnswer answer = openExpedition();
    EXPECT_EQ(pauses("officer_menu"), 0) << "the expedition dialog holds no pause reason";
    tap("expeditionConfirm");

    const OfficerState& s = state->officerStates.at(caoCao);
    EXPECT_EQ(s.taskStatus, OfficerTaskStatus::onExpedition);
    EXPECT_EQ(s.cityIdx, 0);
    ASSERT_TRUE(s.army);
    EXPECT_EQ(s.army->mainForce, count(answer, "mainForce"));
    EXPECT_EQ(s.army->rightReserve, count(answer, "rightReserve"));
    EXPECT_EQ(s.army->mainForceType, "cavalry");
    EXPECT_EQ(s.army->morale, count(answer, "morale"));
    EXPECT_EQ(std::make_pair(s.army->x, s.army->y), std::make_pair(300, 210)) << "许昌's grid position";
    const int total = count(answer, "totalTroops");
    EXPECT_EQ(s.army->totalTroops(), total);
    const Faction& after = state->factions.at(player);
    // Only the sum of the three reserves is compared, so the order may draw on any mix of troop
    // types: for example, with 10000 in reserve before and a total of 3000, 7000 must remain.
    EXPECT_EQ(before.reserveCavalry + before.reserveArcher + before.reserveSpearman -
                  (after.reserveCavalry + after.reserveArcher + after.reserveSpearman),
              total);
    const auto& garrison = state->cityStates.at(0).officers;
    EXPECT_NE(std::find(garrison.begin(), garrison.end(), caoCao), garrison.end());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(takeToast(), "曹操 率领 " + std::to_string(total) + " 兵力出征！驻扎于许昌");
}

TEST_F(OfficerMenuOrdersTest, CancelledExpeditionChangesNothing) {
    // A JSON snapshot of the whole game catches a change in any part, not only the officer and his
    // faction.
    const auto before = state->toJson();
    openExpedition();
    tap("expeditionCancel");
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(state->toJson(), before);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(takeToast(), "");
}

TEST_F(OfficerMenuOrdersTest, ExpeditionIsRefusedWhenTheGameMovedOnMeanwhile) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string toast;
        int refreshes;
    };
    // Each case changes the game in a different way while the dialog is open, so each is refused
    // at a different check with its own toast.
    const std::vector<Case> cases = {
        // Every refusal still refreshes the screen and moves the tutorial on.
        {"officer captured", [this] { captureCaoCao(); }, "曹操 已不在本势力待命，命令取消", 1},
        {"capital fallen", [this] { loseCity(0); }, "许昌 已不属于本势力，命令取消", 1},
        // The dialog split reserves that are gone now: the manager refuses.
        {"reserves spent",
         [this] {
             state->updateFaction(state->factions.at(player).copyWith(
                 {.reserveCavalry = 0, .reserveArcher = 0, .reserveSpearman = 0}));
         },
         "出征未能执行：兵力储备不足或武将状态已变", 1},
    };
    // Snapshots from before any case, restored at the end of each iteration so that one case's
    // change does not leak into the next.
    const OfficerState officer0 = state->officerStates.at(caoCao);
    const Faction faction0 = state->factions.at(player);
    const CityState capital0 = state->cityStates.at(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        refreshes = 0;
        // Each case gets a new tutorial, registered in the service registry and walked forward
        // step by step to confirmExpedition, so the test can see whether a refused confirm still
        // moves it on.
        auto tutorial = std::make_shared<TutorialService>(clock);
        serviceRegistry().registerSingleton(tutorial);
        auto started = tutorial->start();
        h.settle();
        // If the tutorial ends before it reaches confirmExpedition, the loop stops there and the
        // ASSERT below ends the test.
        while (tutorial->isActive() && tutorial->currentStep() != TutorialStep::confirmExpedition)
            tutorial->completeStep(*tutorial->currentStep());
        ASSERT_EQ(tutorial->currentStep(), TutorialStep::confirmExpedition);
        openExpedition();
        // The change comes after the dialog has taken its values and before the confirm, which is
        // the window this test is about.
        c.change();
        // Snapshots taken after the change, so they stand for the state the refusal must leave
        // untouched.
        const OfficerState officerBefore = state->officerStates.at(caoCao);
        const Faction factionBefore = state->factions.at(player);
        tap("expeditionConfirm");
        EXPECT_EQ(state->officerStates.at(caoCao), officerBefore);
        EXPECT_EQ(state->factions.at(player), factionBefore);
        EXPECT_EQ(refreshes, c.refreshes);
        EXPECT_NE(tutorial->currentStep(), TutorialStep::confirmExpedition);
        EXPECT_EQ(takeToast(), c.toast);
        EXPECT_EQ(nav->depth(), 1);
        state->updateOfficerState(officer0);
        state->updateFaction(faction0);
        state->updateCityState(capital0);
        // Dispose and unregister so the next case can register its own tutorial.
        tutorial->dispose();
        serviceRegistry().unregister<TutorialService>();
    }
}

TEST_F(OfficerMenuOrdersTest, CivilPostStationsTheOfficerInTheChosenCity) {
    // Listed in his city's garrison, as a chapter's first day lists its waiting officers.
    state->addOfficerToCity(0, caoCao);
    ASSERT_TRUE(contains(state->cityStates.at(0).officers, caoCao));
    openMenu(caoCao);
    tap("officerMenuCivil");
    ASSERT_EQ(topName(), "civilAffairsDialog");
    // Tile 1 chooses city index 1, which is 洛阳 in the expected toast.
    tap("civilCityTile_1");
    tap("civilAffairsConfirm");
    const OfficerState& s = state->officerStates.at(caoCao);
    EXPECT_EQ(s.taskStatus, OfficerTaskStatus::civilAffairs);
    EXPECT_EQ(s.cityIdx, 1);
    for (const auto& [idx, city] : state->cityStates)
        EXPECT_FALSE(contains(city.officers, caoCao)) << "a civil officer serves in no garrison, yet city " << idx;
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(takeToast(), "曹操 已任命为 洛阳 的内政官");
    EXPECT_EQ(nav->depth(), 1);
}

// Unlike the refused expeditions, refused civil posts are expected to trigger no refresh.
TEST_F(OfficerMenuOrdersTest, CivilPostIsRefusedForACapturedOfficerOrAFallenCity) {
    openMenu(caoCao);
    tap("officerMenuCivil");
    tap("civilCityTile_1");
    captureCaoCao();
    const OfficerState captured = state->officerStates.at(caoCao);
    tap("civilAffairsConfirm");
    EXPECT_EQ(state->officerStates.at(caoCao), captured);
    EXPECT_EQ(takeToast(), "曹操 已不在本势力待命，命令取消");
    EXPECT_EQ(refreshes, 0);

    // Returns to the first route and lets 300 ms of virtual time pass before the menu is reopened
    // for the second half.
    nav->popUntilFirst();
    h.advance(300);
    setOfficer(caoCao, {.factionId = player, .employmentStatus = OfficerEmploymentStatus::employed});
    openMenu(caoCao);
    tap("officerMenuCivil");
    tap("civilCityTile_1");
    // The city is lost after it was chosen in the dialog, so the confirm still names city 1.
    loseCity(1);
    tap("civilAffairsConfirm");
    EXPECT_EQ(state->officerStates.at(caoCao).taskStatus, OfficerTaskStatus::standby);
    EXPECT_NE(takeToast().find("已不属于本势力"), std::string::npos);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(OfficerMenuOrdersTest, DiplomatIsNotPostedWhereTheFactionGotOneMeanwhile) {
    openMenu(caoCao);
    tap("officerMenuDiplomacy");
    tap("diplomatCandidate_2");
    ASSERT_EQ(topName(), "diplomatConfirm");
    // Another officer of the player is posted to faction 2 while the confirm dialog is open, so
    // the chosen faction already has a diplomat.
    setOfficer(guanYu, {.factionId = player});
    ASSERT_TRUE(state->assignDiplomat(player, 2, guanYu, 0));
    tap("diplomatConfirmConfirm");
    EXPECT_EQ(state->officerStates.at(caoCao).taskStatus, OfficerTaskStatus::standby);
    EXPECT_FALSE(state->getDiplomatAssignmentByOfficer(caoCao));
    EXPECT_EQ(takeToast(), "派驻失败：可能已有外交官在该势力");
    EXPECT_EQ(refreshes, 0);

    // An officer who left standby meanwhile is refused by the posting itself.
    openMenu(caoCao);
    tap("officerMenuDiplomacy");
    tap("diplomatCandidate_4");
    // He leaves standby after a candidate is chosen; the toast is the same as for a taken post,
    // and refreshes are not checked here.
    setOfficer(caoCao, {.taskStatus = OfficerTaskStatus::civilAffairs});
    tap("diplomatConfirmConfirm");
    EXPECT_FALSE(state->getDiplomatAssignmentByOfficer(caoCao));
    EXPECT_EQ(takeToast(), "派驻失败：可能已有外交官在该势力");
}

TEST_F(OfficerMenuOrdersTest, DetailsOpenWithoutThePauseOfTheMenu) {
    // Details of an officer who is on expedition with an army, opened from the menu.
    setOfficer(caoCao, {.taskStatus = OfficerTaskStatus::onExpedition, .army = Army{.mainForce = 1250}});
    openMenu(caoCao);
    tap("officerMenuDetails");
    EXPECT_EQ(topName(), "officerDetailsDialog");
    // The menu's pause reason is released when the details open, and the clock keeps running.
    EXPECT_EQ(pauses("officer_menu"), 0);
    EXPECT_FALSE(clock->isPaused());
    tapOutside();
    EXPECT_EQ(nav->depth(), 1);

    // From the map: the details hold their own reason while open.
    AppGameDialogs().showOfficerDetails(page, state->officers.at(guanYu), state->officerStates.at(guanYu), clock);
    h.advance(300);
    EXPECT_EQ(topName(), "officerDetailsDialog");
    EXPECT_EQ(pauses("officer_detail"), 1);
    tapOutside();
    EXPECT_EQ(pauses("officer_detail"), 0);
}

TEST_F(OfficerMenuOrdersTest, PicturesOfTheRefusalsInFourLocales) {
    const auto& locales = test::fourLocales();
    for (const auto& [locale, tag] : locales) {
        LocaleSettings::setLocale(locale);
        openExpedition();
        loseCity(0);
        tap("expeditionConfirm");
        h.advance(100);
        picture(std::string("expedition_refused_toast_") + tag);
        // Clearing the toast and handing city 0 back at the end of each pass lets the next locale
        // get the same refusal and a picture with only its own toast.
        QuickMessageOverlay::clear();
        state->updateCityState(state->cityStates.at(0).copyWith({.factionId = player}));
    }
}

}  // namespace
