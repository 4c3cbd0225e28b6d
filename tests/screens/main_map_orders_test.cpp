// Taps and orders on the main map screen: the drag pause, the city detail, the army menus, the date
// chip, march-target selection with its banner and pause, the confirmation and a march that arrives.
#include "screens/main_map_fixture.hpp"

#include <QLabel>
#include <QPushButton>

#include "core/battle_march_controller.hpp"
#include "core/game_controller.hpp"
#include "game/components/army_component.hpp"
#include "services/path_finding_service.hpp"
#include "widgets/dialogs/march_confirmation_dialog.hpp"
#include "services/tutorial_service.hpp"

namespace th {
namespace {

using MainMapOrdersTest = test::MainMapFixture;

// The pause is counted under the reason "map_drag". A later drag must restart the two seconds
// without adding a second count, and the pause must lift only once two seconds pass with no
// movement.
TEST_F(MainMapOrdersTest, ADragHoldsItsPauseOnceUntilTwoSecondsAfterTheLastMovement) {
    open();
    auto* view = page->mapView();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(600, 400));
    // Five moves of 20 px left and 10 px up each take the pointer from (600, 400) to (500, 350),
    // where the button is released.
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(view, QPoint(600 - 20 * i, 400 - 10 * i));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(500, 350));
    EXPECT_EQ(pauses("map_drag"), 1);
    wait(1500);
    page->onMapDrag();  // a second drag restarts the two seconds without a second count
    EXPECT_EQ(pauses("map_drag"), 1);
    // 1900 ms after the restart is 3400 ms after the release. That is past the first drag's two
    // seconds, so a count still at one here shows the restart replaced the earlier deadline.
    wait(1900);
    EXPECT_EQ(pauses("map_drag"), 1);
    // 200 ms more makes 2100 ms since the last movement, just past the two seconds.
    wait(200);
    EXPECT_EQ(pauses("map_drag"), 0);
}

// Holding the fake city dialog open keeps the "city_detail" pause visible until the test resolves
// it. The second half checks a city whose state entry was removed.
TEST_F(MainMapOrdersTest, ACityTapOpensItsDetailUnderAPauseAndACityWithoutStateGetsAnEmptyOne) {
    open();
    dialogs->held = {"cityDetail"};
    // The first city in the map's key order is used; any city would do.
    const City city = state->cities.begin()->second;
    page->showCityDetail(city);
    settle();
    ASSERT_TRUE(dialogs->lastCityDetail);
    EXPECT_EQ(dialogs->lastCityDetail->city.idx, city.idx);
    EXPECT_EQ(pauses("city_detail"), 1);
    dialogs->resolve("cityDetail");
    settle();
    EXPECT_EQ(pauses("city_detail"), 0);

    const int idx = city.idx;
    state->cityStates.erase(idx);
    // The size is taken after the erase, so the check below compares against the map without the
    // removed entry.
    const auto before = state->cityStates.size();
    page->showCityDetail(city);
    settle();
    // The dialog gets a default record carrying only the city's idx, with no faction and no
    // officers.
    EXPECT_EQ(dialogs->lastCityDetail->cityState.cityIdx, idx);
    EXPECT_FALSE(dialogs->lastCityDetail->cityState.factionId);
    EXPECT_TRUE(dialogs->lastCityDetail->cityState.officers.empty());
    EXPECT_EQ(state->cityStates.size(), before) << "the game state gains no record";
}

TEST_F(MainMapOrdersTest, TheDateChipResumesAPausedGameButNeverDuringTheTutorial) {
    open();
    auto* chip = page->findChild<QWidget*>("dateChip");
    ASSERT_NE(chip, nullptr);
    // With two different reasons held, one tap must clear every reason, not just one, for the
    // clock to run.
    clock().addPauseReason("side_panel");
    clock().addPauseReason("map_drag");
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_FALSE(clock().isPaused());
    QTest::mouseClick(chip, Qt::LeftButton);  // running: nothing changes
    EXPECT_FALSE(clock().isPaused());

    // The second half shows that while the tutorial is active the chip neither resumes nor touches
    // the tutorial's pause.
    auto tutorial = serviceRegistry().find<TutorialService>();
    ASSERT_TRUE(tutorial);
    auto started = tutorial->start();
    settle();
    ASSERT_TRUE(tutorial->isActive());
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(pauses("tutorial"), 1) << "the chip leaves the tutorial's own reason alone";
    // The toast asks the player to finish the tutorial first.
    EXPECT_EQ(toastText(), "请先完成新手引导");
}

// Entering march selection adds one "march_selection" pause and shows the banner. Either the
// banner's cancel button or Escape must leave the mode and drop the pause.
TEST_F(MainMapOrdersTest, AMarchOrderEntersSelectionOnceAndTheBannerOrBackLeavesIt) {
    open();
    auto world = page->mapGame()->cityMapWorld();
    // The fixture gives an order with an officer, his state and a target city; it fails the test
    // if no player officer can march.
    const auto march = armPlayerOfficer();
    ASSERT_TRUE(march);
    page->onOfficerMarchOrder(march->officer, march->state);
    ASSERT_TRUE(page->isMarchSelectionMode());
    EXPECT_EQ(pauses("march_selection"), 1);
    auto* banner = page->findChild<QWidget*>("marchBanner");
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(page->findChild<QLabel*>("marchBannerPrompt")->text().toStdString(),
              "请选择 " + march->officer.name + " 的目标城池");
    EXPECT_EQ(banner->y(), 80);
    // Entering the mode fills the world's reachable set used to highlight targets.
    EXPECT_FALSE(world->reachableCityIdxs().empty());

    // A second order while the mode is on keeps one count, so leaving the mode lets the clock run.
    page->onOfficerMarchOrder(march->officer, march->state);
    EXPECT_EQ(pauses("march_selection"), 1);
    QTest::mouseClick(page->findChild<QPushButton*>("marchBannerCancel"), Qt::LeftButton);
    EXPECT_FALSE(page->isMarchSelectionMode());
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(pauses("march_selection"), 0);
    // No other reason was added, so dropping the selection pause must leave the clock running.
    EXPECT_FALSE(clock().isPaused());

    // Back (Escape) ends the selection and never leaves the screen.
    page->onOfficerMarchOrder(march->officer, march->state);
    QTest::keyClick(nav(), Qt::Key_Escape);
    EXPECT_FALSE(page->isMarchSelectionMode());
    // A second Escape with no selection left is tried too. The 300 ms wait gives any route change
    // time to finish before the top content is checked.
    QTest::keyClick(nav(), Qt::Key_Escape);
    wait(300);
    EXPECT_EQ(nav()->topContent(), page.data());
}

// An officer with no city is refused before the mode starts. In the mode, tapping a city outside
// the offer warns and neither ends the mode nor opens a detail.
TEST_F(MainMapOrdersTest, RefusedOrdersAndTapsOutsideTheOfferShowWarningsAndChangeNothing) {
    open();
    auto world = page->mapGame()->cityMapWorld();
    const auto march = armPlayerOfficer();
    ASSERT_TRUE(march);
    OfficerState roaming = march->state;
    // With no city and standby status the officer has no place to march from.
    roaming.cityIdx.reset();
    roaming.taskStatus = OfficerTaskStatus::standby;
    page->onOfficerMarchOrder(march->officer, roaming);
    EXPECT_FALSE(page->isMarchSelectionMode());
    EXPECT_EQ(toastText(), "武将不在任何城池，无法下达行军指示");

    // The earlier toast is cleared so the next toastText reads only the new warning.
    QuickMessageOverlay::clear();
    page->onOfficerMarchOrder(march->officer, march->state);
    page->showCityDetail(state->cities.at(*march->state.cityIdx));  // his own city is never offered
    settle();
    EXPECT_EQ(toastText(), "该城池不可达，请选择高亮城池");
    EXPECT_TRUE(page->isMarchSelectionMode());
    // Inside the mode a city tap is an order attempt, so no city detail dialog opens.
    EXPECT_EQ(dialogs->count("cityDetail"), 0);
}

// The fake dialog's answer is set before each tap. Cancel must keep the selection with no
// "march_confirm" pause left, while march must end it and set the army moving until it reaches the
// target.
TEST_F(MainMapOrdersTest, AConfirmedMarchSendsTheArmyThatArrivesWhileACancelKeepsTheSelection) {
    open();
    auto world = page->mapGame()->cityMapWorld();
    const auto march = armPlayerOfficer();
    ASSERT_TRUE(march);
    page->onOfficerMarchOrder(march->officer, march->state);
    dialogs->answer("marchConfirmation", MarchConfirmAction::cancel);
    page->showCityDetail(state->cities.at(march->target));
    settle();
    EXPECT_TRUE(page->isMarchSelectionMode());
    EXPECT_EQ(pauses("march_confirm"), 0);
    ASSERT_TRUE(dialogs->lastMarchConfirmation);
    // The request runs from the officer's own city to the tapped target. It is not a reroute, and
    // its route starts at the origin.
    EXPECT_EQ(dialogs->lastMarchConfirmation->fromCity.idx, *march->state.cityIdx);
    EXPECT_EQ(dialogs->lastMarchConfirmation->toCity.idx, march->target);
    EXPECT_FALSE(dialogs->lastMarchConfirmation->isReroute);
    EXPECT_EQ(dialogs->lastMarchConfirmation->route.front(), *march->state.cityIdx);

    dialogs->answer("marchConfirmation", MarchConfirmAction::march);
    page->showCityDetail(state->cities.at(march->target));
    settle();
    EXPECT_FALSE(page->isMarchSelectionMode());
    EXPECT_EQ(pauses("march_selection"), 0);
    // The officer's record switches to onExpedition at the confirmation, before any army appears.
    EXPECT_EQ(state->officerStates.at(march->officer.id).taskStatus, OfficerTaskStatus::onExpedition);
    // Up to 120 polls of 16 ms, about 1.9 s, wait for the army component to appear on the map.
    for (int i = 0; i < 120 && !world->armyComponent(march->officer.id); ++i) wait(16);
    ASSERT_TRUE(world->armyComponent(march->officer.id)) << "the army is on the road";
    // Up to 300 rounds of 100 ms give the march about 30 s of running time to arrive.
    for (int i = 0; i < 300 && state->officerStates.at(march->officer.id).cityIdx != march->target; ++i) {
        clock().clearAllPauseReasons();  // requests of the computer may pause the game meanwhile
        wait(100);
    }
    EXPECT_EQ(state->officerStates.at(march->officer.id).cityIdx, march->target) << "the army arrived";
}

// The day estimate in the confirmation must equal the game days the march really runs on the map,
// measured by counting running time until arrival.
TEST_F(MainMapOrdersTest, TheConfirmationsEstimateIsTheDaysTheMapsMarchReallyTakes) {
    open();
    auto world = page->mapGame()->cityMapWorld();
    auto paths = serviceRegistry().find<PathFindingService>();
    // The longest road to a neighbouring own or empty city for which a pace of 200 and one of 300 pixels a day
    // give different estimates, and whose length is not just above a whole number of days.
    const auto roadLength = [&](int from, int to) {
        // The road length is the sum of segment distances along the detailed path; a missing path
        // yields 0.
        const auto line = paths->getDetailedPath(playerId(), from, to);
        double d = 0;
        for (std::size_t i = 1; line && i < line->size(); ++i) d += (*line)[i - 1].distanceTo((*line)[i]);
        return d;
    };
    std::optional<MarchOrder> march;
    double best = 0;
    for (const auto& [id, s] : state->officerStates) {
        // Only employed officers of the player who stand in a city can be sent.
        if (s.factionId != playerId() || !s.cityIdx || s.employmentStatus != OfficerEmploymentStatus::employed) continue;
        for (int link : state->cities.at(*s.cityIdx).links) {
            auto cs = state->cityStates.find(link);
            // A link is skipped only when its state names another faction; no state or no faction
            // counts as free.
            if (cs != state->cityStates.end() && cs->second.factionId && *cs->second.factionId != playerId()) continue;
            const double d = roadLength(*s.cityIdx, link);
            const double f300 = d / 300 - std::floor(d / 300);
            // For example, d = 950 gives ceil(3.17) = 4 days at 300 and ceil(4.75) = 5 at 200, and
            // 0.17 > 0.1, so it qualifies. d = 610 gives 3 and 4 but a fraction of 0.03, so it is
            // skipped because it sits just past a whole day.
            if (d > best && std::ceil(d / 300) != std::ceil(d / 200) && f300 > 0.1) {
                best = d;
                march = MarchOrder{state->officers.at(id), s, link};
            }
        }
    }
    ASSERT_TRUE(march) << "no long enough road from an own city";
    OfficerState armed = march->state;
    // Six formations of 1000 men, two of each kind, with full morale below.
    Army army = test::armyWithFormations({1000, 1000, 1000, 1000, 1000, 1000},
                                         {"cavalry", "archer", "spearman", "cavalry", "archer", "spearman"});
    army.morale = 100;
    // The army starts on its own city's position.
    army.x = state->cities.at(*armed.cityIdx).x;
    army.y = state->cities.at(*armed.cityIdx).y;
    armed.army = army;
    armed.taskStatus = OfficerTaskStatus::onExpedition;
    // The game state holds the armed record, so the order and the map read the same army.
    state->officerStates.insert_or_assign(march->officer.id, armed);

    page->onOfficerMarchOrder(march->officer, armed);
    dialogs->answer("marchConfirmation", MarchConfirmAction::march);
    page->showCityDetail(state->cities.at(march->target));
    settle();
    ASSERT_TRUE(dialogs->lastMarchConfirmation);
    const auto& request = *dialogs->lastMarchConfirmation;
    ASSERT_EQ(request.route.size(), 2u) << "one road";
    // The estimate comes from the dialog's own static functions, applied to the request's total
    // distance.
    const int estimate = MarchConfirmationDialog::estimatedDays(request, MarchConfirmationDialog::totalDistance(request));

    // Running game time from the order to the arrival, in game days of the clock's tick.
    int64_t runningMs = 0;
    // Up to 2000 steps of 16 ms, about 32 s of running time.
    for (int i = 0; i < 2000 && state->officerStates.at(march->officer.id).cityIdx != march->target; ++i) {
        clock().clearAllPauseReasons();  // requests of the computer may pause the game meanwhile
        wait(16);
        runningMs += 16;
    }
    ASSERT_EQ(state->officerStates.at(march->officer.id).cityIdx, march->target) << "the army arrived";
    // Running milliseconds over the tick interval give the elapsed game days.
    const double days = static_cast<double>(runningMs) / clock().tickIntervalMs();
    // The 0.05 keeps an arrival seen slightly past a day boundary, from polling in 16 ms steps, on
    // that day: 3.03 days gives ceil(2.98) = 3. The max makes 1 the smallest expected estimate.
    EXPECT_EQ(estimate, std::max(1, static_cast<int>(std::ceil(days - 0.05))))
        << best << " pixels took " << days << " days";
}

// Tapping an army marker opens the command menu for the player's own officer, or the read-only
// details for another faction's.
TEST_F(MainMapOrdersTest, AnArmyTapOpensTheCommandMenuForOwnArmiesAndTheDetailsForOthers) {
    open();
    auto world = page->mapGame()->cityMapWorld();
    const auto march = armPlayerOfficer();
    ASSERT_TRUE(march);
    auto bmc = serviceRegistry().get<GameController>().battleMarchController();
    // The march is started directly through the controller, skipping map selection, so a marker
    // exists to tap.
    bmc->executeMarch(march->target, MarchMission::transfer, march->officer, march->state, [] {});
    for (int i = 0; i < 120 && !world->armyComponent(march->officer.id); ++i) wait(16);
    auto marker = world->armyComponent(march->officer.id);
    ASSERT_TRUE(marker);
    page->showArmyOfficerMenu(marker);
    EXPECT_EQ(dialogs->count("officerMenu"), 1);
    // The command menu must carry a march order handler.
    ASSERT_TRUE(dialogs->lastOfficerMenu && dialogs->lastOfficerMenu->onMarchOrder);

    // Another faction's officer: the read-only details.
    OfficerState other = state->officerStates.at(march->officer.id);
    // Adding 1000 gives a faction id different from the player's.
    other.factionId = state->selectedFactionId + 1000;
    state->officerStates.insert_or_assign(march->officer.id, other);
    page->showArmyOfficerMenu(marker);
    EXPECT_EQ(dialogs->count("officerDetails"), 1);
    // The menu count stays at one: the second tap opened only the details.
    EXPECT_EQ(dialogs->count("officerMenu"), 1);
}

// Each panel button opens its panel under one "side_panel" pause and a visible scrim. Switching
// panels keeps one count, and closing lifts it.
TEST_F(MainMapOrdersTest, PanelButtonsToggleTheSidePanelsUnderAScrim) {
    open();
    auto* factions = page->findChild<QPushButton*>("factionsButton");
    auto* cities = page->findChild<QPushButton*>("citiesButton");
    QTest::mouseClick(factions, Qt::LeftButton);
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::factions);
    EXPECT_EQ(pauses("side_panel"), 1);
    auto* scrim = page->findChild<QWidget*>("sidePanelScrim");
    ASSERT_TRUE(scrim && scrim->isVisible());
    QTest::mouseClick(cities, Qt::LeftButton);  // switches panels, one pause
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::cities);
    EXPECT_EQ(pauses("side_panel"), 1);
    QTest::mouseClick(cities, Qt::LeftButton);  // the open panel's button closes it
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::none);
    EXPECT_EQ(pauses("side_panel"), 0);
    // The factions panel is reopened so the scrim tap can be checked.
    QTest::mouseClick(factions, Qt::LeftButton);
    QTest::mouseClick(scrim, Qt::LeftButton);  // a tap beside the panel closes it
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::none);
    // The scrim hides together with the panel.
    EXPECT_FALSE(scrim->isVisible());
}

// The tapOfficerForCivil step must close only a dialog on top, if there is one, and leave the map
// route in place. It is run once with a dialog and once without.
TEST_F(MainMapOrdersTest, TheTutorialStepForCivilOfficersClosesOnlyADialogNeverTheMap) {
    open();
    auto tutorial = serviceRegistry().find<TutorialService>();
    ASSERT_TRUE(tutorial);
    for (bool dialogOnTop : {true, false}) {
        SCOPED_TRACE(dialogOnTop ? "a dialog on top" : "no dialog on top");
        auto started = tutorial->start();
        settle();
        // Walk the steps up to the one that closes the dialog on top.
        for (int i = 0; i < 40 && tutorial->currentStep() != TutorialStep::tapOfficerForCivil; ++i) {
            if (dialogOnTop && tutorial->currentStep() == TutorialStep::tapOwnCity)
                auto shown = nav()->showDialog(new QWidget);
            tutorial->completeStep(*tutorial->currentStep());
            settle();
        }
        ASSERT_EQ(tutorial->currentStep(), TutorialStep::tapOfficerForCivil);
        // 300 ms lets the dialog's close transition finish.
        wait(300);
        EXPECT_EQ(nav()->topContent(), page.data()) << "the dialog closed, the map route stays";
        // The depth is two in both runs, so only the dialog was ever removed.
        EXPECT_EQ(nav()->depth(), 2);
        // The step opens the officers panel, under its own side panel pause.
        EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::officers);
        EXPECT_EQ(pauses("side_panel"), 1);
        // Pauses, the panel and the tutorial are reset so the second run starts from the same
        // state.
        clock().clearAllPauseReasons();
        page->closeSidePanel();
        auto skipped = tutorial->skip();
        settle();
    }
}

}  // namespace
}  // namespace th
