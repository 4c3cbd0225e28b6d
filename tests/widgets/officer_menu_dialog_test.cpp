// The officer menu on a real window over a fixture-pack game: its entries for each task, closing without
// an order, the orders that need no order dialog (locate, march, retire, dismissal, recall, diplomat
// posting), the tutorial bubble, and pictures in four locales.
#include "widgets/officer_menu_fixture.hpp"

#include "app/translation_provider.hpp"
#include "i18n/locale_settings.hpp"
#include "models/tutorial_step.hpp"
#include "services/tutorial_service.hpp"

using namespace th;

namespace {

// Opens the ordinary officer menu through the fixture's dialog service and checks which entries
// each task status offers, and that closing the menu gives no order. It also checks what each
// entry does: locate, march and retire call back into the screen, while dismissal, recall and
// diplomat posting change the game. The diplomacy entry leads to a chooser and then a
// confirmation, and either can be left without effect. The tutorial tests register a
// TutorialService, drive it to a chosen step with completeStep, and check that the menu moves the
// step on and places its bubble beside the menu without covering it.
class OfficerMenuDialogTest : public test::OfficerMenuFixture {};

TEST_F(OfficerMenuDialogTest, EntriesFollowTheTaskAndClosingChangesNothing) {
    struct Case {
        OfficerTaskStatus task;
        std::vector<std::string> entries;
        const char* status;
    };
    // Standby offers expedition, civil affairs and diplomacy, and an expedition offers locate,
    // march, retire and details. Civil affairs and diplomacy each offer only their matching
    // dismissal or recall.
    const std::vector<Case> cases = {
        {OfficerTaskStatus::standby,
         {"officerMenuExpedition", "officerMenuCivil", "officerMenuDiplomacy"},
         "待命中"},
        {OfficerTaskStatus::onExpedition,
         {"officerMenuLocate", "officerMenuMarch", "officerMenuRetire", "officerMenuDetails"},
         "出征中"},
        {OfficerTaskStatus::civilAffairs, {"officerMenuDismissCivil"}, "执行内政"},
        {OfficerTaskStatus::diplomacy, {"officerMenuRecall"}, "执行外交"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        setOfficer(caoCao, {.taskStatus = c.task});
        // Taken before opening, so the final check covers both ways of closing.
        const auto before = state->toJson();
        openMenu(caoCao);
        ASSERT_EQ(topName(), "officerMenu");
        EXPECT_EQ(cards(), c.entries);
        EXPECT_EQ(text("officerMenuName"), "曹操");
        EXPECT_EQ(text("officerMenuStatus"), c.status);
        EXPECT_EQ(text("officerMenuNote"), "字孟德。") << "the officer's note is shown";
        // While open, the menu holds one officer_menu pause reason and the clock reports itself
        // paused.
        EXPECT_EQ(pauses("officer_menu"), 1);
        EXPECT_TRUE(clock->isPaused());

        // Closing by the button and closing by a tap outside must each release the pause and
        // return to the page.
        tap("officerMenuClose");
        EXPECT_EQ(nav->depth(), 1);
        EXPECT_EQ(pauses("officer_menu"), 0);
        openMenu(caoCao);
        tapOutside();
        EXPECT_EQ(nav->depth(), 1);
        EXPECT_EQ(pauses("officer_menu"), 0);
        EXPECT_FALSE(clock->isPaused());
        EXPECT_EQ(state->toJson(), before) << "closing gives no order";
    }
    // None of the closings in the four cases asked the caller to refresh.
    EXPECT_EQ(refreshes, 0);
}

TEST_F(OfficerMenuDialogTest, AnOfficerWithoutNoteOrPortraitShowsNeither) {
    // 关羽 is moved to the player's faction so the ordinary menu opens for him; the test expects him
    // to have no note.
    setOfficer(guanYu, {.factionId = player});
    state->officers[guanYu].avatarPath = "assets/officers/nobody.png";
    openMenu(guanYu);
    // An officer with no note gets no note label rather than an empty one.
    EXPECT_EQ(child<QLabel>("officerMenuNote"), nullptr);
    EXPECT_NE(child("portraitPlaceholder"), nullptr) << "a missing picture shows the person icon";
}

TEST_F(OfficerMenuDialogTest, MarchAndRetireHandTheOfficerToTheCaller) {
    // An officer on expedition with an army, so march and retire are offered.
    setOfficer(caoCao, {.taskStatus = OfficerTaskStatus::onExpedition, .army = Army{.x = 300, .y = 210}});
    const auto before = state->toJson();
    openMenu(caoCao);
    tap("officerMenuMarch");
    // Each entry closes the menu before handing off, so the second openMenu starts from the page.
    EXPECT_EQ(nav->depth(), 1) << "the entry closes the menu first";
    openMenu(caoCao);
    tap("officerMenuRetire");
    // Both entries only report the officer to the caller's callbacks; the menu itself changes no
    // state.
    EXPECT_EQ(marchOrders, std::vector<int>{caoCao});
    EXPECT_EQ(returns, std::vector<int>{caoCao});
    EXPECT_EQ(state->toJson(), before);
    EXPECT_EQ(pauses("officer_menu"), 0);
}

TEST_F(OfficerMenuDialogTest, LocateCentresOnTheMarchingArmyOrOnItsStoredPosition) {
    // Marching (a target city): the caller centres on the moving army, the toast has no coordinates.
    setOfficer(caoCao, {.taskStatus = OfficerTaskStatus::onExpedition,
                        .army = Army{.mainForce = 500, .x = 12, .y = 34},
                        .targetCityIdx = 3});
    openMenu(caoCao);
    // With a target city, the menu asks the caller to follow the officer and does not use the
    // stored x and y.
    tap("officerMenuLocate");
    EXPECT_EQ(centredOnOfficer, std::vector<int>{caoCao});
    EXPECT_TRUE(centredOn.empty());
    EXPECT_EQ(takeToast(), "已定位到 曹操 的实时行军位置");

    // Stationed after an expedition: the stored grid position, in the toast too.
    setOfficer(caoCao, {.targetCityIdx = th::clear});
    openMenu(caoCao);
    tap("officerMenuLocate");
    ASSERT_EQ(centredOn.size(), 1u);
    // The army's x of 12 and y of 34 arrive as doubles, and the toast prints them as whole
    // numbers.
    EXPECT_EQ(centredOn[0], std::make_pair(12.0, 34.0));
    EXPECT_EQ(takeToast(), "已定位到 曹操 的实时行军位置 (12, 34)");
    // Each of the two successful locates closed the side panel once.
    EXPECT_EQ(sidePanelCloses, 2);

    // No army: a warning and nothing moves.
    setOfficer(caoCao, {.army = th::clear});
    openMenu(caoCao);
    tap("officerMenuLocate");
    EXPECT_EQ(takeToast(), "曹操 没有军队信息");
    // There is no new centring and no extra side-panel close: the list still holds one position
    // and the count stays at 2.
    EXPECT_EQ(centredOn.size(), 1u);
    EXPECT_EQ(sidePanelCloses, 2);
}

TEST_F(OfficerMenuDialogTest, DismissalSendsTheCivilOfficerToTheCapital) {
    // A civil officer stationed in city 1, away from the capital in city 0.
    setOfficer(caoCao, {.taskStatus = OfficerTaskStatus::civilAffairs, .cityIdx = 1});
    LocaleSettings::setLocale(AppLocale::en);
    openMenu(caoCao);
    tap("officerMenuDismissCivil");
    const OfficerState& s = state->officerStates.at(caoCao);
    // Dismissal ends the task and moves him to the capital, rather than leaving him in the city he
    // served.
    EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(s.cityIdx, 0) << "许昌 is the capital";
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(takeToast(), "曹操 dismissed from civil post, returning to 許昌")
        << "English shows the traditional names";
}

TEST_F(OfficerMenuDialogTest, RecallEndsThePostingAndNamesAVanishedFactionAsUnknown) {
    // The posting is made directly through the game state, so the menu opens on a diplomat with a
    // real assignment.
    ASSERT_TRUE(state->assignDiplomat(player, 2, caoCao, 0));
    openMenu(caoCao);
    ASSERT_EQ(cards(), std::vector<std::string>{"officerMenuRecall"});
    state->factions.erase(2);  // destroyed while the menu is open
    // Recall still ends the posting and returns him to standby in the capital, and the toast names
    // the erased faction as unknown.
    tap("officerMenuRecall");
    EXPECT_FALSE(state->getDiplomatAssignmentByOfficer(caoCao));
    EXPECT_EQ(state->officerStates.at(caoCao).taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(state->officerStates.at(caoCao).cityIdx, 0);
    EXPECT_EQ(takeToast(), "曹操 已从 未知势力 撤回并解除外交职务");

    // A diplomat whose posting is gone: a warning and no change.
    setOfficer(caoCao, {.taskStatus = OfficerTaskStatus::diplomacy});
    openMenu(caoCao);
    tap("officerMenuRecall");
    EXPECT_EQ(takeToast(), "未找到该武将的外交任务");
    // Nothing changes and no refresh is asked for: the count stays at the 1 from the first recall.
    EXPECT_EQ(state->officerStates.at(caoCao).taskStatus, OfficerTaskStatus::diplomacy);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(OfficerMenuDialogTest, DiplomatPostingListsTheFactionsWithoutOneLowestRelationFirst) {
    // Faction 4 drops to -60 and faction 2 goes to war, which shows as -100 below.
    state->adjustFactionRelation(player, 4, -60, "test");
    state->declareWar(player, 2, 0, "test");
    openMenu(caoCao);
    tap("officerMenuDiplomacy");
    ASSERT_EQ(topName(), "diplomatChooser");
    // Candidates are sorted by relation, lowest first, so faction 2 at -100 comes before faction 4
    // at -60.
    EXPECT_EQ(cards(), (std::vector<std::string>{"diplomatCandidate_2", "diplomatCandidate_4"}));
    auto* warRow = child("diplomatCandidate_2");
    ASSERT_NE(warRow, nullptr);
    // Each row gives the relation's label with its value, an at-war tag only when at war, and the
    // faction's capital.
    EXPECT_EQ(warRow->findChild<QLabel*>("diplomatCandidateRelation")->text().toStdString(), "开战 -100");
    ASSERT_NE(warRow->findChild<QLabel*>("diplomatCandidateAtWar"), nullptr);
    EXPECT_EQ(warRow->findChild<QLabel*>("diplomatCandidateAtWar")->text().toStdString(), "交战");
    EXPECT_EQ(warRow->findChild<QLabel*>("diplomatCandidateCapital")->text().toStdString(), "首都: 小沛");
    auto* otherRow = child("diplomatCandidate_4");
    EXPECT_EQ(otherRow->findChild<QLabel*>("diplomatCandidateRelation")->text().toStdString(), "最恶 -60");
    EXPECT_EQ(otherRow->findChild<QLabel*>("diplomatCandidateAtWar"), nullptr);

    // Choosing a row opens a confirmation that names the faction and gives its capital as the
    // residence.
    tap("diplomatCandidate_4");
    ASSERT_EQ(topName(), "diplomatConfirm");
    EXPECT_EQ(text("diplomatConfirmQuestion"), "确定要派遣 曹操 作为外交官常驻 袁绍 吗？");
    EXPECT_EQ(text("diplomatConfirmResidence"), "• 驻地：邺城");
    // Confirming creates the posting to faction 4, puts the officer on diplomacy, asks for one
    // refresh and closes both dialogs.
    tap("diplomatConfirmConfirm");
    const auto posting = state->getDiplomatAssignmentByOfficer(caoCao);
    ASSERT_TRUE(posting);
    EXPECT_EQ(posting->toFactionId, 4);
    EXPECT_EQ(posting->id, "diplomat_1_4_1");
    EXPECT_EQ(state->officerStates.at(caoCao).taskStatus, OfficerTaskStatus::diplomacy);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(takeToast(), "曹操 已被任命为驻 袁绍 外交官");
    EXPECT_EQ(nav->depth(), 1);

    // The faction that has one is no longer offered; without cities a faction never is.
    EXPECT_EQ(officer_menu::diplomatCandidates(*state).size(), 1u);
    // Handing all of faction 2's cities to the player leaves it without a city, so it drops out as
    // well.
    for (auto& [idx, cs] : state->cityStates)
        if (cs.factionId == 2) state->updateCityState(cs.copyWith({.factionId = player}));
    EXPECT_TRUE(officer_menu::diplomatCandidates(*state).empty());
    // 关羽 is given to the player so that a second officer's menu, with its diplomacy entry, can be
    // opened.
    setOfficer(guanYu, {.factionId = player});
    openMenu(guanYu);
    tap("officerMenuDiplomacy");
    EXPECT_EQ(nav->depth(), 1) << "no chooser without a candidate";
    // With no candidate, the entry shows this toast instead of opening an empty chooser.
    EXPECT_EQ(takeToast(), "没有可派驻的势力（可能已全部派驻或势力已灭亡）");
}

TEST_F(OfficerMenuDialogTest, ChooserAndConfirmationCloseWithoutEffect) {
    const auto before = state->toJson();
    openMenu(caoCao);
    tap("officerMenuDiplomacy");
    // There are three ways out, the chooser's close button, the confirmation's cancel and a tap
    // outside the confirmation, and each must return straight to the page.
    tap("diplomatChooserClose");
    EXPECT_EQ(nav->depth(), 1);
    openMenu(caoCao);
    tap("officerMenuDiplomacy");
    tap("diplomatCandidate_2");
    tap("diplomatConfirmCancel");
    EXPECT_EQ(nav->depth(), 1);
    openMenu(caoCao);
    tap("officerMenuDiplomacy");
    tap("diplomatCandidate_2");
    tapOutside();
    EXPECT_EQ(nav->depth(), 1);
    // None of the three posted a diplomat, changed state, asked for a refresh or left a toast.
    EXPECT_EQ(state->toJson(), before);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(takeToast(), "");
}

TEST_F(OfficerMenuDialogTest, TutorialMovesOnAndItsBubbleSkipEndsIt) {
    auto tutorial = std::make_shared<TutorialService>(clock);
    serviceRegistry().registerSingleton(tutorial);
    auto started = tutorial->start();
    h.settle();
    // Completing steps one by one brings the tutorial to the step that opening the officer menu
    // completes.
    while (tutorial->isActive() && tutorial->currentStep() != TutorialStep::tapOfficerItem)
        tutorial->completeStep(*tutorial->currentStep());
    ASSERT_EQ(tutorial->currentStep(), TutorialStep::tapOfficerItem);

    setOfficer(caoCao, {.taskStatus = OfficerTaskStatus::diplomacy});
    openMenu(caoCao);
    EXPECT_EQ(tutorial->currentStep(), TutorialStep::tapOfficerExpedition) << "opening the menu is the step";
    // The bubble is looked up from the menu's parent widget, so it is found even if it sits
    // outside the menu.
    auto* bubble = top()->parentWidget()->findChild<QWidget*>("officerMenuTutorialBubble");
    ASSERT_NE(bubble, nullptr) << "the menu just opened shows the next step's bubble, whatever the task";
    // QRect::right is left plus width minus one, hence the extra 1 beside the 16-pixel margin.
    EXPECT_EQ(bubble->geometry().right(), nav->width() - 16 - 1) << "right position: 16 from the right edge";
    EXPECT_EQ(bubble->width(), 280);
    EXPECT_EQ(bubble->y(), 80);
    // Recall is not the expedition entry the step asks for, so the tutorial stays where it was.
    tap("officerMenuRecall");
    EXPECT_EQ(tutorial->currentStep(), TutorialStep::tapOfficerExpedition) << "another entry leaves the step";

    setOfficer(caoCao, {.taskStatus = OfficerTaskStatus::standby});
    openMenu(caoCao);
    // Tapping expedition on a standby officer completes the step and moves on to confirming the
    // expedition.
    tap("officerMenuExpedition");
    EXPECT_EQ(tutorial->currentStep(), TutorialStep::confirmExpedition);
    // popUntilFirst closes whatever the expedition entry opened, and the wait lets the closing
    // finish.
    nav->popUntilFirst();
    h.advance(300);

    // The tutorial is moved on to the civil-affairs step, whose menu also shows the bubble with
    // its skip button.
    while (tutorial->isActive() && tutorial->currentStep() != TutorialStep::tapCivilAffairs)
        tutorial->completeStep(*tutorial->currentStep());
    openMenu(caoCao);
    auto* skip = top()->parentWidget()->findChild<QPushButton*>("officerMenuTutorialSkip");
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->text().toStdString(), "跳过引导");
    // Skipping ends the tutorial, closes the menu and releases its pause.
    QTest::mouseClick(skip, Qt::LeftButton);
    h.advance(300);
    EXPECT_FALSE(tutorial->isActive());
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(pauses("officer_menu"), 0);
    tutorial->dispose();
}

TEST_F(OfficerMenuDialogTest, TheTutorialBubbleNeverCoversTheMenuAtAnyWindowSize) {
    auto tutorial = std::make_shared<TutorialService>(clock);
    serviceRegistry().registerSingleton(tutorial);
    auto started = tutorial->start();
    h.settle();
    const auto fonts = h.localeFonts();  // the locale's fonts, as the program applies them
    const auto& locales = test::fourLocales();
    // Both tutorial steps that show a bubble with the officer menu are checked at four window
    // sizes in four locales.
    for (TutorialStep step : {TutorialStep::tapOfficerExpedition, TutorialStep::tapCivilAffairs}) {
        while (tutorial->isActive() && tutorial->currentStep() != step)
            tutorial->completeStep(*tutorial->currentStep());
        ASSERT_EQ(tutorial->currentStep(), step);
        for (const auto& [w, hgt] : std::vector<std::pair<int, int>>{{800, 600}, {929, 700}, {1280, 800}, {1920, 1080}}) {
            for (const auto& [locale, tag] : locales) {
                SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt) + " " + tag);
                LocaleSettings::setLocale(locale);
                // The window and the navigator are resized together and given time to lay out
                // before the menu opens.
                h.window->resize(w, hgt);
                nav->resize(w, hgt);
                h.settle();
                openMenu(caoCao);
                auto* menu = top();
                auto* bubble = menu->parentWidget()->findChild<QWidget*>("officerMenuTutorialBubble");
                ASSERT_NE(bubble, nullptr);
                // The bubble must lie wholly inside the navigator and share no pixel with the
                // menu.
                EXPECT_FALSE(bubble->geometry().intersects(menu->geometry()));
                EXPECT_TRUE(QRect(QPoint(0, 0), nav->size()).contains(bubble->geometry()));
                // A click where the menu's close button is drawn reaches that button.
                auto* close = child<QPushButton>("officerMenuClose");
                ASSERT_NE(close, nullptr);
                // The close button's centre is mapped to window coordinates and hit-tested there,
                // so any widget drawn over the button would be returned instead of it.
                const QPoint at = close->mapTo(h.window.get(), close->rect().center());
                QWidget* hit = h.window->childAt(at);
                EXPECT_TRUE(hit == close || close->isAncestorOf(hit)) << (hit ? hit->objectName().toStdString() : "none");
                // Pictures are taken only at the smallest and largest widths.
                if (w == 800 || w == 1920) picture("tutorial_bubble_" + std::to_string(w) + "_" + tag);
                nav->popUntilFirst();
                h.advance(300);
            }
        }
    }
    // The locale is set back to Simplified Chinese before the test ends.
    LocaleSettings::setLocale(AppLocale::zhCn);
    tutorial->dispose();
}

TEST_F(OfficerMenuDialogTest, PicturesInFourLocales) {
    const auto& locales = test::fourLocales();
    // War with faction 2 makes the chooser show a war row.
    state->declareWar(player, 2, 0, "test");
    auto shot = [&](const std::string& name, const char* tag) { picture(name + "_" + tag); };
    for (const auto& [locale, tag] : locales) {
        SCOPED_TRACE(tag);
        LocaleSettings::setLocale(locale);
        setOfficer(caoCao, {.taskStatus = OfficerTaskStatus::standby});
        // A fresh tutorial is registered on each pass for the tutorial picture. It is then
        // disposed and unregistered, so the later menus of the pass show no bubble.
        auto tutorial = std::make_shared<TutorialService>(clock);
        serviceRegistry().registerSingleton(tutorial);
        auto started = tutorial->start();
        while (tutorial->isActive() && tutorial->currentStep() != TutorialStep::tapOfficerItem)
            tutorial->completeStep(*tutorial->currentStep());
        openMenu(caoCao);
        shot("officer_menu_tutorial", tag);
        tapOutside();
        tutorial->dispose();
        serviceRegistry().unregister<TutorialService>();
        openMenu(caoCao);
        shot("officer_menu_standby", tag);
        tap("officerMenuDiplomacy");
        shot("diplomat_chooser", tag);
        tap("diplomatCandidate_2");
        shot("diplomat_confirm", tag);
        tap("diplomatConfirmCancel");
        // An expedition with an army of 800, for the expedition entries.
        setOfficer(caoCao, {.taskStatus = OfficerTaskStatus::onExpedition, .army = Army{.mainForce = 800}});
        openMenu(caoCao);
        shot("officer_menu_expedition", tag);
        tapOutside();
        // Each pass ends on the page with every dialog closed.
        EXPECT_EQ(nav->depth(), 1);
    }
}

}  // namespace
