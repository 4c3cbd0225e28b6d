// City and faction actions of the main map screen: the menus' pauses and tutorial steps, centring,
// moving the capital, civil appointments and dismissals checked against the live game, and war, peace
// and joint war from the faction menu.
#include "screens/main_map_fixture.hpp"

#include <functional>

#include <QPushButton>
#include <QTest>

#include "models/map_geometry.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/tutorial_service.hpp"
#include "utils/contains.hpp"
#include "widgets/dialogs/app_game_dialogs.hpp"

namespace th {
namespace {

// Each helper reads or rewrites the fixture's live game state directly. A test builds its
// situation that way and then drives the page. Changes made by otherOwnCity, place and setRelation
// stay in place for the rest of the test.
class MainMapActionsTest : public test::MainMapFixture {
protected:
    // Scans every city for the one whose nameSimp equals the selected faction's capital. When no
    // city has that name, it falls back to the first city in the table, so it always returns some
    // city.
    const City& capital() const {
        const auto faction = state->selectedFaction();
        for (const auto& [idx, city] : state->cities)
            if (city.nameSimp == faction->capital) return city;
        return state->cities.begin()->second;
    }
    /// An own city other than the capital (a neighbour given to the player when he has none).
    const City& otherOwnCity() {
        // Returns the first own city other than the capital, in cityStates order. Only when there
        // is none does it hand over the capital's first link, so the capital must have at least
        // one link.
        const City& cap = capital();
        for (const auto& [idx, cs] : state->cityStates)
            if (cs.factionId == playerId() && idx != cap.idx) return state->cities.at(idx);
        const int link = cap.links.front();
        // A linked city with no state yet starts from a default CityState, so cityIdx is set
        // explicitly. The officers list is emptied so the handed-over city keeps no garrison
        // entries.
        CityState cs = state->getCityState(link).value_or(CityState{});
        cs.cityIdx = link;
        cs.factionId = playerId();
        cs.officers.clear();
        // A later call finds this city in the first loop, so repeated calls return the same city.
        state->cityStates.insert_or_assign(link, cs);
        return state->cities.at(link);
    }
    // Collects every faction id except the player's, in table order. The tests take front() or
    // index into the result, so they need enough other factions.
    std::vector<int> otherFactionIds() const {
        std::vector<int> ids;
        for (const auto& [id, f] : state->factions)
            if (id != playerId()) ids.push_back(id);
        return ids;
    }
    /// Employed officers of the faction, in table order.
    std::vector<int> officersOf(int factionId) const {
        // Keeps only officers whose faction matches and whose status is employed. Officers of that
        // faction in any other status are left out.
        std::vector<int> ids;
        for (const auto& [id, s] : state->officerStates)
            if (s.factionId == factionId && s.employmentStatus == OfficerEmploymentStatus::employed) ids.push_back(id);
        return ids;
    }
    // Copies the officer's state, sets the task and city, drops any army and writes it back.
    // Passing nullopt leaves the officer with no city.
    void place(int officerId, OfficerTaskStatus task, std::optional<int> cityIdx) {
        OfficerState s = state->officerStates.at(officerId);
        s.taskStatus = task;
        s.cityIdx = cityIdx;
        s.army.reset();
        state->officerStates.insert_or_assign(officerId, s);
    }
    void setRelation(int a, int b, int value) {
        // Calls a zero-step adjustment before the next line, which dereferences getFactionRelation
        // without a check. The value is then overwritten whole under relationKey(a, b).
        state->adjustFactionRelation(a, b, 0, "test");
        FactionRelation r = *state->getFactionRelation(a, b);
        r.relationValue = value;
        state->factionRelations.insert_or_assign(relationKey(a, b), r);
    }
    // Starts the tutorial if it is inactive, then completes whatever step is current until the
    // wanted one is reached. It gives up silently after 40 steps, so callers assert the step
    // afterwards.
    void walkTutorialTo(TutorialStep step) {
        auto tutorial = serviceRegistry().find<TutorialService>();
        if (!tutorial->isActive()) {
            auto started = tutorial->start();
            settle();
        }
        for (int i = 0; i < 40 && tutorial->currentStep() != step; ++i) {
            tutorial->completeStep(*tutorial->currentStep());
            settle();
        }
    }
    // Converts the city's grid position with gridToWorld and tests it against the camera's current
    // world rectangle.
    bool inView(const City& city) const {
        const Vec2 p = gridToWorld(city.x, city.y);
        return page->mapGame()->cameraWorldViewRect().contains(p);
    }
};

// Each menu or dialog holds one pause under its own name while open, and settle() lets it close
// and release that pause. The second half checks that tapping a faction or a city completes the
// matching tutorial step.
TEST_F(MainMapActionsTest, MenusHoldTheirPausesWhileOpenAndCompleteTheirTutorialSteps) {
    open();
    const City& city = capital();
    page->showCityActionMenu(city, *state->getCityState(city.idx));
    EXPECT_EQ(pauses("city_action_menu"), 1);
    settle();
    EXPECT_EQ(pauses("city_action_menu"), 0) << "released once the menu has closed";
    page->showCityCivilAppointmentDialog(city, *state->getCityState(city.idx));
    EXPECT_EQ(pauses("city_civil_appointment"), 1);
    settle();
    EXPECT_EQ(pauses("city_civil_appointment"), 0);
    // The returned handle is kept so the test can check with isDone() that the menu finished once
    // settled.
    auto menu = page->onFactionTapped(state->factions.at(otherFactionIds().front()));
    EXPECT_EQ(pauses("faction_menu"), 1);
    settle();
    EXPECT_TRUE(menu.isDone());
    EXPECT_EQ(pauses("faction_menu"), 0);

    auto tutorial = serviceRegistry().find<TutorialService>();
    walkTutorialTo(TutorialStep::tapFactionItem);
    ASSERT_EQ(tutorial->currentStep(), TutorialStep::tapFactionItem);
    auto again = page->onFactionTapped(state->factions.at(otherFactionIds().front()));
    settle();
    EXPECT_NE(tutorial->currentStep(), TutorialStep::tapFactionItem);
    walkTutorialTo(TutorialStep::tapCityItem);
    ASSERT_EQ(tutorial->currentStep(), TutorialStep::tapCityItem);
    page->showCityActionMenu(city, *state->getCityState(city.idx));
    settle();
    EXPECT_NE(tutorial->currentStep(), TutorialStep::tapCityItem);
    auto skipped = tutorial->skip();
    settle();
}

// The first half checks that locating a city from its menu closes the side panel and brings the
// city into view. The second half checks locating a faction's capital for three kinds of capital
// name while the factions panel stays open.
TEST_F(MainMapActionsTest, LocatingACityClosesThePanelWhileLocatingAFactionsCapitalLeavesItOpen) {
    open();
    // The city farthest from the view, so centring shows it.
    const auto view = page->mapGame()->cameraWorldViewRect();
    const Vec2 middle{(view.left + view.right) / 2, (view.top + view.bottom) / 2};
    const City* far = nullptr;
    double best = -1;
    for (const auto& [idx, c] : state->cities) {
        const Vec2 p = gridToWorld(c.x, c.y);
        // Squared distance is enough because only the ordering matters. Starting best at -1 means
        // the first city is always taken, and the strict comparison keeps the earlier city on a
        // tie.
        const double d = (p.x - middle.x) * (p.x - middle.x) + (p.y - middle.y) * (p.y - middle.y);
        if (d > best) best = d, far = &c;
    }
    // The city must start outside the view, or bringing it into view would prove nothing.
    ASSERT_TRUE(far && !inView(*far));
    page->toggleSidePanel(MainMapPage::SidePanel::cities);
    // value_or covers a city that has no state, so the menu can be shown for unowned cities too.
    page->showCityActionMenu(*far, state->getCityState(far->idx).value_or(CityState{}));
    settle();
    ASSERT_TRUE(dialogs->lastCityActionMenu && dialogs->lastCityActionMenu->onLocate);
    dialogs->lastCityActionMenu->onLocate();
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::none);
    EXPECT_TRUE(inView(*far));

    // A faction's capital: its own city, the first city for a name of no city, a toast without one.
    const int other = otherFactionIds().front();
    Faction target = state->factions.at(other);
    const City* capitalCity = nullptr;
    for (const auto& [idx, c] : state->cities)
        if (c.nameSimp == target.capital) capitalCity = &c;
    ASSERT_TRUE(capitalCity);
    struct Case {
        const char* name;
        std::string capital;
        const City* centred;
    };
    // The expected results are the capital's own city, the first city in the table for an unknown
    // name, or a toast when the name is empty.
    const std::vector<Case> cases = {
        {"own capital", target.capital, capitalCity},
        {"a name of no city", "无此城", &state->cities.begin()->second},
        {"no capital", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        target.capital = c.capital;
        state->updateFaction(target);
        // Each case opens the factions panel and moves the camera back to the far city. Every
        // locate therefore starts from the same view.
        page->toggleSidePanel(MainMapPage::SidePanel::factions);
        page->mapGame()->centerOnCity(*far);
        QuickMessageOverlay::clear();
        auto menu = page->onFactionTapped(target);
        settle();
        ASSERT_TRUE(dialogs->lastFactionMenu && dialogs->lastFactionMenu->onLocateCapital);
        dialogs->lastFactionMenu->onLocateCapital();
        EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::factions);
        if (c.centred) {
            EXPECT_TRUE(inView(*c.centred));
        } else {
            EXPECT_EQ(toastText(), "该势力没有首都");
        }
        // Closing the panel after each case means the next case's toggle starts from no panel
        // open.
        page->closeSidePanel();
    }
}

// The loop swaps from and to, so the second case moves the capital back to where it started. The
// first case expects a toast naming only the target. The second has three officers waiting in the
// current capital and expects a toast naming the old capital and that count.
TEST_F(MainMapActionsTest, MovingTheCapitalNamesTheOfficersThatMovedAlong) {
    open();
    // These are copies, because capital() reports a different city once the capital has moved.
    const City oldCapital = capital();
    const City target = otherOwnCity();
    // First nobody waits in the old capital, then three do.
    struct Case {
        int waiting;
        std::string toast;
    };
    const std::vector<Case> cases = {
        {0, "首都已迁移至 " + target.nameSimp},
        {3, "首都已迁移至 " + oldCapital.nameSimp + "，3 名武将随迁"},
    };
    City from = oldCapital, to = target;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waiting);
        const auto ids = officersOf(playerId());
        // Every player officer stationed in the current capital is first moved out as a civil
        // officer of the destination. Only the officers set to standby on the next line then wait
        // there.
        for (int id : ids)
            if (state->officerStates.at(id).cityIdx == from.idx) place(id, OfficerTaskStatus::civilAffairs, to.idx);
        // Indexes the officer list directly, so the player needs at least as many officers as the
        // largest waiting count, which is 3.
        for (int i = 0; i < c.waiting; ++i) place(ids[i], OfficerTaskStatus::standby, from.idx);
        page->showCityActionMenu(to, *state->getCityState(to.idx));
        settle();
        QuickMessageOverlay::clear();
        dialogs->lastCityActionMenu->onRelocateCapital();
        EXPECT_EQ(state->selectedFaction()->capital, to.nameSimp);
        EXPECT_EQ(toastText().toStdString(), c.toast);
        // Only the officers that were waiting are expected to have followed the capital.
        for (int i = 0; i < c.waiting; ++i) EXPECT_EQ(state->officerStates.at(ids[i]).cityIdx, to.idx);
        std::swap(from, to);
    }
}

// Each case changes the game after the city state is captured, then answers the appointment dialog
// with the same officer. The four changes that should block the order must leave the officer
// untouched and show the reason. Only the unchanged case appoints him.
TEST_F(MainMapActionsTest, AnAppointmentActsOnlyOnAWaitingOfficerForAnOwnCityWithoutACivilOfficer) {
    open();
    const City city = otherOwnCity();
    const auto ids = officersOf(playerId());
    // Two officers are needed, because one case makes the second officer the city's civil officer.
    ASSERT_GE(ids.size(), 2u);
    const int chosen = ids[0];
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        bool appointed;
        std::string refusal;  // the warning that says why
    };
    const std::string officerName = state->officers.at(chosen).name;
    const std::vector<Case> cases = {
        {"he left on an expedition", [&] { place(chosen, OfficerTaskStatus::onExpedition, city.idx); }, false,
         officerName + " 已不在本势力待命，命令取消"},
        {"he went over to another faction",
         [&] {
             OfficerState s = state->officerStates.at(chosen);
             s.factionId = otherFactionIds().front();
             state->officerStates.insert_or_assign(chosen, s);
         },
         false, officerName + " 已不在本势力待命，命令取消"},
        {"the city was lost",
         [&] {
             CityState cs = *state->getCityState(city.idx);
             cs.factionId = otherFactionIds().front();
             cs.officers.clear();
             state->cityStates.insert_or_assign(city.idx, cs);
         },
         false, city.nameSimp + " 已不属于本势力，命令取消"},
        {"the city got a civil officer meanwhile", [&] { place(ids[1], OfficerTaskStatus::civilAffairs, city.idx); },
         false, city.nameSimp + " 已有内政官"},
        // Listed in the capital's garrison, as a chapter's first day lists its waiting officers.
        {"nothing changed",
         [&] {
             state->addOfficerToCity(capital().idx, chosen);
             EXPECT_TRUE(contains(state->cityStates.at(capital().idx).officers, chosen));
         },
         true, ""},
    };
    // Captured once and passed to the dialog in every case, so the page is handed a snapshot that
    // the meanwhile step has made stale. The refusals show that the checks use the live game
    // instead.
    const CityState cityState = *state->getCityState(city.idx);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets each case: the city loses its civil officers, its state is restored, and the
        // chosen officer waits in the capital for the player's faction.
        for (int id : state->getCivilOfficersInCity(city.idx)) place(id, OfficerTaskStatus::standby, std::nullopt);
        state->cityStates.insert_or_assign(city.idx, cityState);
        place(chosen, OfficerTaskStatus::standby, capital().idx);
        OfficerState s = state->officerStates.at(chosen);
        s.factionId = playerId();
        state->officerStates.insert_or_assign(chosen, s);
        c.meanwhile();
        const OfficerState before = state->officerStates.at(chosen);
        QuickMessageOverlay::clear();
        // Queues the chosen officer as the answer for the dialog keyed "cityCivilAppointment"
        // before that dialog is opened.
        dialogs->answer("cityCivilAppointment", state->officers.at(chosen));
        page->showCityCivilAppointmentDialog(city, cityState);
        settle();
        const OfficerState after = state->officerStates.at(chosen);
        if (c.appointed) {
            EXPECT_EQ(after.taskStatus, OfficerTaskStatus::civilAffairs);
            EXPECT_EQ(after.cityIdx, city.idx);
            EXPECT_EQ(after.loyalty, before.loyalty);
            for (const auto& [idx, cs] : state->cityStates)
                EXPECT_FALSE(contains(cs.officers, chosen)) << "a civil officer serves in no garrison, yet city " << idx;
            EXPECT_EQ(toastText().toStdString(),
                      state->officers.at(chosen).name + " 已任命为 " + city.nameSimp + " 的内政官");
        } else {
            // A refused order must leave the officer's state equal field for field to its state
            // just before the dialog.
            EXPECT_EQ(after, before);
            EXPECT_EQ(toastText().toStdString(), c.refusal);
        }
    }
}

// A dismissed civil officer becomes standby in the capital of the faction he belongs to. Without a
// capital he gets no city. The toast names that capital, or nothing when there is none.
TEST_F(MainMapActionsTest, ADismissedCivilOfficerGoesHomeToHisOwnFactionsCapital) {
    open();
    const City city = otherOwnCity();
    const int other = otherFactionIds().front();
    const Faction otherFaction = state->factions.at(other);
    int otherCapital = -1;
    for (const auto& [idx, c] : state->cities)
        if (c.nameSimp == otherFaction.capital) otherCapital = idx;
    ASSERT_GE(otherCapital, 0);
    const int own = officersOf(playerId()).front();
    const int foreign = officersOf(other).front();
    const Faction player = *state->selectedFaction();
    struct Case {
        const char* name;
        int officer;
        std::string playerCapital;
        std::optional<int> destination;
        std::string capitalWord;
    };
    // capital().idx is evaluated when this table is built, before any case rewrites the player's
    // capital.
    const std::vector<Case> cases = {
        {"his own capital", own, player.capital, capital().idx, player.capital},
        {"a foreign officer goes to his faction's", foreign, player.capital, otherCapital, otherFaction.capital},
        {"the faction lost its capital", own, "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Faction f = player;
        f.capital = c.playerCapital;
        state->updateFaction(f);
        // Clears the city's civil officers so that only the case's officer holds the post being
        // dismissed.
        for (int id : state->getCivilOfficersInCity(city.idx)) place(id, OfficerTaskStatus::standby, std::nullopt);
        place(c.officer, OfficerTaskStatus::civilAffairs, city.idx);
        QuickMessageOverlay::clear();
        page->dismissCivilOfficerInCity(city);
        const OfficerState s = state->officerStates.at(c.officer);
        EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
        EXPECT_EQ(s.cityIdx, c.destination);
        EXPECT_EQ(toastText().toStdString(), state->officers.at(c.officer).name + " 已解除 " + city.nameSimp +
                                                 " 的内政职务，返回" + c.capitalWord);
    }
    // Restores the player's faction, including its capital name, before the last checks.
    state->updateFaction(player);

    // Nothing to dismiss, or a city that is no longer the player's: nothing changes.
    place(own, OfficerTaskStatus::civilAffairs, city.idx);
    // The city is handed to the other faction while its civil officer is still the player's own.
    // Dismissing must then change nothing.
    CityState lost = *state->getCityState(city.idx);
    lost.factionId = other;
    lost.officers.clear();
    state->cityStates.insert_or_assign(city.idx, lost);
    page->dismissCivilOfficerInCity(city);
    EXPECT_EQ(state->officerStates.at(own).taskStatus, OfficerTaskStatus::civilAffairs);
    const City& empty = capital();
    // The capital's civil officers are set to standby but stay in the city, so the capital has
    // nothing to dismiss.
    for (int id : state->getCivilOfficersInCity(empty.idx)) place(id, OfficerTaskStatus::standby, empty.idx);
    const auto before = state->officerStates.at(own);
    page->dismissCivilOfficerInCity(empty);
    EXPECT_EQ(state->officerStates.at(own), before);
}

// The war callback is taken once and called repeatedly. Each call must act on the relation as it
// stands at that moment: a new war, a war already running, peace, and peace after the war has
// ended.
TEST_F(MainMapActionsTest, WarAndPeaceFromTheFactionMenuActOnTheRelationAsItIsWhenConfirmed) {
    open();
    const int target = otherFactionIds().front();
    const std::string name = state->factions.at(target).name;
    auto menu = page->onFactionTapped(state->factions.at(target));
    settle();
    ASSERT_TRUE(dialogs->lastFactionMenu && dialogs->lastFactionMenu->onWarStateChange);
    // Copying the callback lets it be invoked after the menu has settled.
    auto changeWarState = dialogs->lastFactionMenu->onWarStateChange;

    QuickMessageOverlay::clear();
    changeWarState(true);
    ASSERT_TRUE(state->isAtWar(playerId(), target));
    EXPECT_EQ(toastText().toStdString(), "已向 " + name + " 宣战！");
    // Kept as the optional it comes in: g++ 12 at -O3 takes a copy out of it for uninitialised.
    const std::optional<FactionRelation> declared = state->getFactionRelation(playerId(), target);
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->history->back().reason, "玩家主动宣战");
    // A declared war records the current game day as its start.
    EXPECT_EQ(declared->warStartDay, clock().getCurrentDay());

    // Confirmed twice: the running war is not declared again, and the player is told why.
    QuickMessageOverlay::clear();
    changeWarState(true);
    // Comparing the whole optional relation shows that nothing changed, including its history.
    EXPECT_EQ(state->getFactionRelation(playerId(), target), declared);
    EXPECT_EQ(toastText().toStdString(), "已与" + name + "处于交战状态");

    // Peace follows the computer's answer.
    const bool accepts = serviceRegistry().get<FactionAIManager>().evaluatePlayerPeaceRequest(target);
    QuickMessageOverlay::clear();
    changeWarState(false);
    EXPECT_EQ(state->isAtWar(playerId(), target), !accepts);
    EXPECT_EQ(toastText().toStdString(), accepts ? "已与 " + name + " 停战" : name + " 拒绝了停战请求");
    if (accepts) {
        EXPECT_EQ(state->getFactionRelation(playerId(), target)->history->back().reason, "玩家主动停战");
        // Peace for a war that has already ended changes nothing.
        const auto peace = *state->getFactionRelation(playerId(), target);
        QuickMessageOverlay::clear();
        changeWarState(false);
        EXPECT_EQ(*state->getFactionRelation(playerId(), target), peace);
        EXPECT_EQ(toastText().toStdString(), "已不再与" + name + "交战，无需停战");
    }
}

// A partner agrees to a joint war at a relation of 20 with the player but not at 19. An agreed war
// must not be declared a second time.
TEST_F(MainMapActionsTest, AJointWarNeedsARelationOfTwentyAndNeverRedeclaresARunningWar) {
    open();
    // Two other factions not at war with each other.
    const auto others = otherFactionIds();
    int partner = -1, enemy = -1;
    // Tries pairs i < j and stops at the first two other factions not at war with each other. This
    // needs at least two other factions.
    for (std::size_t i = 0; i < others.size() && partner < 0; ++i)
        for (std::size_t j = i + 1; j < others.size() && partner < 0; ++j)
            if (!state->isAtWar(others[i], others[j])) partner = others[i], enemy = others[j];
    ASSERT_GE(partner, 0);
    const std::string partnerName = state->factions.at(partner).name;
    const std::string enemyName = state->factions.at(enemy).name;
    auto menu = page->onFactionTapped(state->factions.at(partner));
    settle();
    ASSERT_TRUE(dialogs->lastFactionMenu && dialogs->lastFactionMenu->onRequestJointWar);
    auto requestJointWar = dialogs->lastFactionMenu->onRequestJointWar;

    struct Case {
        int relation;
        bool agreed;
    };
    // 19 runs first, so the refusal is checked while partner and enemy are still at peace. After
    // the 20 case they are at war.
    for (const Case c : {Case{19, false}, Case{20, true}}) {
        SCOPED_TRACE(c.relation);
        setRelation(playerId(), partner, c.relation);
        QuickMessageOverlay::clear();
        requestJointWar(state->factions.at(enemy));
        EXPECT_EQ(state->isAtWar(partner, enemy), c.agreed);
        EXPECT_EQ(toastText().toStdString(), c.agreed ? partnerName + " 同意协战，已向 " + enemyName + " 宣战！"
                                                      : partnerName + " 拒绝了协战请求");
    }
    // The agreed war's history names the player's faction as the reason.
    const auto war = *state->getFactionRelation(partner, enemy);
    EXPECT_EQ(war.history->back().reason, "响应" + state->selectedFaction()->name + "的协战请求");
    QuickMessageOverlay::clear();
    requestJointWar(state->factions.at(enemy));
    EXPECT_EQ(*state->getFactionRelation(partner, enemy), war) << "no second declaration";
    EXPECT_EQ(toastText().toStdString(), partnerName + "已在与" + enemyName + "交战");
}


/// The same game with the program's own dialogs: every action is carried out by tapping them.
class MainMapActionsRealDialogsTest : public MainMapActionsTest {
protected:
    // Replaces the dialogs installed by the base SetUp with the program's own dialogs, unless the
    // base test was skipped.
    void SetUp() override {
        MainMapActionsTest::SetUp();
        if (IsSkipped()) return;
        GameDialogs::install(std::make_shared<AppGameDialogs>());
    }
    QWidget* top() const { return nav()->topContent(); }
    std::string topName() const { return top() ? top()->objectName().toStdString() : ""; }
    /// Clicks the named widget of the dialog on top and lets the dialogs settle.
    void tap(const QString& name) {
        // Searches only under the top route's content. A failed ASSERT returns from tap, not from
        // the test.
        QWidget* w = top() ? top()->findChild<QWidget*>(name) : nullptr;
        ASSERT_NE(w, nullptr) << name.toStdString() << " in " << topName();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        wait(300);
    }
    /// Opens the list afresh from its top-bar button (so it reads the game as it is now) and taps the row whose
    /// property holds the value, as a player would.
    void tapPanelRow(MainMapPage::SidePanel list, const char* property, int value) {
        // Maps a panel to its top-bar button name. Any panel other than factions or cities maps to
        // the officers button.
        const auto button = [&](MainMapPage::SidePanel which) {
            const char* name = which == MainMapPage::SidePanel::factions ? "factionsButton"
                               : which == MainMapPage::SidePanel::cities ? "citiesButton"
                                                                         : "officersButton";
            auto* b = page->findChild<QPushButton*>(name);
            EXPECT_NE(b, nullptr) << name;
            return b;
        };
        // Clicking the open panel's own button first makes the list open afresh.
        if (page->activeSidePanel() != MainMapPage::SidePanel::none) {
            QTest::mouseClick(button(page->activeSidePanel()), Qt::LeftButton);
            wait(300);
        }
        QTest::mouseClick(button(list), Qt::LeftButton);
        wait(400);
        ASSERT_EQ(page->activeSidePanel(), list);
        QWidget* row = nullptr;
        // Scans every widget under the page. The last one whose property matches the value is the
        // row that gets tapped.
        for (QWidget* w : page->findChildren<QWidget*>())
            if (w->property(property).isValid() && w->property(property).toInt() == value) row = w;
        ASSERT_NE(row, nullptr) << property << " " << value;
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
        wait(300);
    }
    void closeDialogs() {
        // Pops routes until only two remain, waiting after each pop.
        while (nav()->depth() > 2) {
            nav()->pop();
            wait(300);
        }
    }
};

// Drives appointment, dismissal, war, peace, joint war, both kinds of retirement and capital
// relocation purely by tapping widgets by object name. The checks are made on the game state
// afterwards.
TEST_F(MainMapActionsRealDialogsTest, EveryCityFactionAndRetireActionThroughTheRealDialogs) {
    open();
    const int player = playerId();
    const City cap = capital();
    const CityState capState = *state->getCityState(cap.idx);
    // An own neighbour of the capital that may become the capital: as large and as productive.
    std::optional<City> city;
    // Takes the first capital link whose cityType is at least the capital's and at most 2. It is
    // given to the player with productivity raised to at least the capital's, and the loop stops
    // there.
    for (int link : cap.links) {
        const City& c = state->cities.at(link);
        if (c.cityType < cap.cityType || c.cityType > 2) continue;
        CityState cs = state->getCityState(link).value_or(CityState{});
        cs.cityIdx = link;
        cs.factionId = player;
        cs.productivity = std::max(cs.productivity, capState.productivity);
        cs.officers.clear();
        state->cityStates.insert_or_assign(link, cs);
        city = c;
        break;
    }
    ASSERT_TRUE(city);
    // Moves the city's existing civil officers to standby in the capital, so the city has no civil
    // officer to block the appointment.
    for (int id : state->getCivilOfficersInCity(city->idx)) place(id, OfficerTaskStatus::standby, cap.idx);
    const int clerk = officersOf(player).front();
    place(clerk, OfficerTaskStatus::standby, cap.idx);

    // Appoint a civil officer.
    tapPanelRow(MainMapPage::SidePanel::cities, "cityIdx", city->idx);
    ASSERT_EQ(topName(), "cityActionMenu");
    tap("cityMenuAppoint");
    // Candidate rows are named by officer id.
    tap(QStringLiteral("civilCandidate_%1").arg(clerk));
    tap("civilConfirmConfirm");
    EXPECT_EQ(state->officerStates.at(clerk).taskStatus, OfficerTaskStatus::civilAffairs);
    EXPECT_EQ(state->officerStates.at(clerk).cityIdx, city->idx);
    closeDialogs();

    // Dismiss him again: he goes back to the capital.
    tapPanelRow(MainMapPage::SidePanel::cities, "cityIdx", city->idx);
    tap("cityMenuDismiss");
    EXPECT_EQ(state->officerStates.at(clerk).taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(state->officerStates.at(clerk).cityIdx, cap.idx);
    closeDialogs();

    // Declare war on a neighbour that dislikes us, then propose peace.
    const auto others = otherFactionIds();
    ASSERT_GE(others.size(), 3u);
    const int foe = others[0];
    // A relation of -30 sets up a faction that dislikes the player.
    setRelation(player, foe, -30);
    tapPanelRow(MainMapPage::SidePanel::factions, "factionId", foe);
    ASSERT_EQ(topName(), "factionMenu");
    tap("factionMenuWar");
    tap("warConfirmAction");
    EXPECT_TRUE(state->isAtWar(player, foe));
    closeDialogs();
    // Read before peace is proposed, so the check follows the AI's answer either way.
    const bool accepts = serviceRegistry().get<FactionAIManager>().evaluatePlayerPeaceRequest(foe);
    tapPanelRow(MainMapPage::SidePanel::factions, "factionId", foe);
    tap("factionMenuPeace");
    tap("peaceConfirmAction");
    EXPECT_EQ(state->isAtWar(player, foe), !accepts);
    closeDialogs();

    // Ask a friend to join a war against an enemy of ours.
    const int friendly = others[1];
    const int enemy = others[2];
    // Puts friendly and enemy at peace and the player at war with enemy. The pending routes are
    // then cleared before the menu is used.
    if (state->isAtWar(friendly, enemy)) state->makePeace(friendly, enemy, -1000, "test");
    if (!state->isAtWar(player, enemy)) state->declareWar(player, enemy, clock().getCurrentDay(), "test");
    wait(300);
    closeDialogs();
    // The friend likes the player at 50 and dislikes the enemy at -30.
    setRelation(player, friendly, 50);
    setRelation(friendly, enemy, -30);
    tapPanelRow(MainMapPage::SidePanel::factions, "factionId", friendly);
    tap("factionMenuJointWar");
    tap(QStringLiteral("jointWarChooserRow%1").arg(enemy));
    EXPECT_TRUE(state->isAtWar(friendly, enemy));
    closeDialogs();

    // Retire in place from the officer menu, then by march from the neighbour city.
    auto armed = [&](int id, int at) {
        OfficerState s = state->officerStates.at(id);
        s.taskStatus = OfficerTaskStatus::onExpedition;
        s.cityIdx = at;
        s.army = test::armyWithFormations({1000, 1000, 1000, 0, 0, 0},
                                          {"cavalry", "archer", "spearman", "cavalry", "archer", "spearman"});
        s.army->x = state->cities.at(at).x;
        s.army->y = state->cities.at(at).y;
        s.mission = MarchMission::none;
        state->officerStates.insert_or_assign(id, s);
        state->addOfficerToCity(at, id);
        return s;
    };
    const auto openMenu = [&](int id) { tapPanelRow(MainMapPage::SidePanel::officers, "officerId", id); };
    const int reserve = state->selectedFaction()->reserveCavalry;
    armed(clerk, cap.idx);
    openMenu(clerk);
    tap("officerMenuRetire");
    EXPECT_EQ(state->officerStates.at(clerk).taskStatus, OfficerTaskStatus::standby);
    EXPECT_FALSE(state->officerStates.at(clerk).army);
    EXPECT_EQ(state->selectedFaction()->reserveCavalry, reserve + 1000);
    closeDialogs();

    // Away from the capital, retiring asks for confirmation and starts a march with the retire
    // mission.
    armed(clerk, city->idx);
    openMenu(clerk);
    tap("officerMenuRetire");
    ASSERT_EQ(topName(), "retireConfirm");
    tap("retireConfirmConfirm");
    EXPECT_EQ(state->officerStates.at(clerk).mission, MarchMission::retire);
    // Clears every pause reason before each 100 ms wait so game time keeps moving. It gives the
    // march at most 400 waits, about 40 s, to come home.
    for (int i = 0; i < 400 && state->officerStates.at(clerk).taskStatus != OfficerTaskStatus::standby; ++i) {
        clock().clearAllPauseReasons();
        wait(100);
    }
    EXPECT_EQ(state->officerStates.at(clerk).taskStatus, OfficerTaskStatus::standby) << "the army came home";
    EXPECT_EQ(state->officerStates.at(clerk).cityIdx, cap.idx);

    // Move the capital to the neighbour city.
    tapPanelRow(MainMapPage::SidePanel::cities, "cityIdx", city->idx);
    tap("cityMenuRelocate");
    tap("relocateConfirmConfirm");
    EXPECT_EQ(state->selectedFaction()->capital, city->nameSimp);
    closeDialogs();
}

}  // namespace
}  // namespace th
