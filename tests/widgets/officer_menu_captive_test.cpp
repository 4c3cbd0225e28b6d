// The captured-officer menu on a real window: the figures it shows, recruit (won over, refused, cooling),
// release and execute with their effect on the game, another faction's prisoner, and pictures.
#include "widgets/officer_menu_fixture.hpp"

using namespace th;

namespace {

// Drives the captured-officer menu through the fixture's dialog service and checks the figures it
// shows and the changes each action makes to the game. Each test first calls capture, which
// rewrites 关羽's fields as a prisoner taken on day 30 and sets today to day 40. It then opens the
// menu, taps its cards or the confirmation's buttons, and reads back the officer's state, the
// refresh count, the toast and the pause count. Several setups can run in a row in one test, as
// long as each menu is closed before the next is opened.
class OfficerMenuCaptiveTest : public test::OfficerMenuFixture {
protected:
    /// 关羽 becomes a prisoner of `captor` with this loyalty; today is day 40.
    void capture(int loyalty, std::optional<int> lastAttempt = std::nullopt, int captor = player) {
        // The fixture's clock starts on 196-9-1, so this date is day 40; the assertion keeps every
        // cooldown figure below from resting on a wrong day count.
        clock->setCurrentDate(test::ymd(196, 10, 11));
        ASSERT_EQ(clock->getCurrentDay(), 40);
        // setOfficer copies the current state with only these fields changed, so any field not
        // named here keeps what an earlier call left.
        setOfficer(guanYu, {.factionId = captor,
                            .employmentStatus = OfficerEmploymentStatus::captured,
                            .loyalty = loyalty,
                            .originalFactionId = 2,
                            .capturedDay = 30,
                            .lastRecruitAttemptDay = lastAttempt});
    }
};

TEST_F(OfficerMenuCaptiveTest, LoyaltyGivesTheHintAndTheTruncatedChance) {
    // Each case pairs a loyalty with the hint band and the rate text the menu should show for it.
    struct Case {
        int loyalty;
        const char* hint;
        const char* rate;
    };
    // The chance is cut from the double product: 71, 42 and 43 lie just below a whole percent.
    const std::vector<Case> cases = {
        {30, "（容易招降）", "成功率: 70%"},  {49, "（容易招降）", "成功率: 51%"},
        {50, "（可以尝试）", "成功率: 50%"},  {71, "（可以尝试）", "成功率: 28%"},
        {42, "（容易招降）", "成功率: 57%"},  {43, "（容易招降）", "成功率: 56%"},
        {79, "（可以尝试）", "成功率: 21%"},  {80, "（难以招降）", "成功率: 20%"},
        {120, "（难以招降）", "成功率: 0%"}, {-5, "（容易招降）", "成功率: 100%"},
    };
    // Below 50 reads easy, 50 to 79 worth a try, and 80 and up hard; the rate is 100 minus
    // loyalty, so 30 gives 70% and 80 gives 20%. It is held to 0% for 120 and 100% for -5, apart
    // from the truncated cases named above.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loyalty);
        // Every pass recaptures the same officer, so the close tap at the end of the loop is what
        // lets the next openMenu start from the page.
        capture(c.loyalty);
        openMenu(guanYu);
        ASSERT_EQ(topName(), "capturedOfficerMenu");
        EXPECT_EQ(text("capturedOfficerHint"), c.hint);
        EXPECT_EQ(text("capturedOfficerSuccessRate"), c.rate);
        // The loyalty label prints the raw value, whether negative or above 100, even though the
        // rate is clamped.
        EXPECT_EQ(text("capturedOfficerLoyalty"), "忠诚度: " + std::to_string(c.loyalty));
        tap("capturedOfficerClose");
    }
    // All ten menus were closed by their close button, and none left its pause reason behind.
    EXPECT_EQ(pauses("officer_menu"), 0);
}

TEST_F(OfficerMenuCaptiveTest, APrisonerOfTheMenuTakesNoOrdinaryEntries) {
    // Loyalty 60 gives a 40% rate, which the recruit card's subtitle repeats.
    capture(60);
    openMenu(guanYu);
    ASSERT_EQ(topName(), "capturedOfficerMenu");
    // A prisoner of the player gets only the three captive actions, with none of the ordinary task
    // entries.
    EXPECT_EQ(cards(), (std::vector<std::string>{"capturedOfficerRecruit", "capturedOfficerRelease",
                                                 "capturedOfficerExecute"}));
    EXPECT_EQ(text("capturedOfficerBadge"), "被俘");
    EXPECT_EQ(text("capturedOfficerCaptor"), "被 曹操 俘虏");
    EXPECT_EQ(text("capturedOfficerRecruitSubtitle"), "尝试招降此武将（成功率40%）");
    // With no earlier attempt there is no cooldown label at all, not one that reads zero.
    EXPECT_EQ(child<QLabel>("capturedOfficerCooldown"), nullptr);
    EXPECT_EQ(pauses("officer_menu"), 1) << "game time stays stopped while the captive menu is open";
    // Tapping outside closes the dialog just as the close button does, and it releases the pause.
    tapOutside();
    EXPECT_EQ(pauses("officer_menu"), 0);
}

TEST_F(OfficerMenuCaptiveTest, CoolingRecruitOnlyExplainsTheWait) {
    // The last attempt was on day 30 and today is day 40, so 10 of the 30 days have passed and 20
    // remain.
    capture(60, 30);  // ten days ago
    openMenu(guanYu);
    EXPECT_EQ(text("capturedOfficerCooldown"), "冷却: 20天");
    // While cooling, the recruit card is replaced by a cooling card under another object name.
    EXPECT_EQ(cards().front(), "capturedOfficerRecruitCooling");
    EXPECT_EQ(text("capturedOfficerRecruitCoolingSubtitle"), "还需等待 20 天");
    // The snapshot lets the check below prove that the cooling card gives no order.
    const auto before = state->toJson();
    tap("capturedOfficerRecruitCooling");
    EXPECT_EQ(topName(), "capturedOfficerMenu") << "the menu stays open";
    EXPECT_EQ(takeToast(), "距上次招降尚需等待 20 天");
    EXPECT_EQ(state->toJson(), before);
    EXPECT_EQ(refreshes, 0);
    tap("capturedOfficerClose");

    // Day 10 to day 40 is exactly 30 days, which already counts as cooled: the cooldown ends at
    // equality.
    capture(60, 10);  // exactly thirty days ago: no longer cooling
    openMenu(guanYu);
    EXPECT_EQ(child<QLabel>("capturedOfficerCooldown"), nullptr);
    EXPECT_EQ(cards().front(), "capturedOfficerRecruit");
}

TEST_F(OfficerMenuCaptiveTest, RecruitWinsOverOrIsRefused) {
    // Loyalty 0 always joins, loyalty 100 never does: the roll cannot decide otherwise.
    capture(0);
    openMenu(guanYu);
    tap("capturedOfficerRecruit");
    const OfficerState& won = state->officerStates.at(guanYu);
    // A won prisoner joins the player as employed, with loyalty reset to 60 whatever it was
    // before.
    EXPECT_EQ(won.employmentStatus, OfficerEmploymentStatus::employed);
    EXPECT_EQ(won.factionId, player);
    EXPECT_EQ(won.loyalty, 60);
    // Each action that changed the game asks for one refresh; the count carries over into the
    // second half.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(takeToast(), "关羽 被成功招降！");
    EXPECT_EQ(pauses("officer_menu"), 0);

    capture(100);
    // In English the toast shows the traditional form of the name.
    LocaleSettings::setLocale(AppLocale::en);
    openMenu(guanYu);
    tap("capturedOfficerRecruit");
    const OfficerState& refused = state->officerStates.at(guanYu);
    // A refusal keeps him captured, lowers loyalty by 10 from 100 to 90, and records today, day
    // 40, as the attempt day that starts the next cooldown.
    EXPECT_EQ(refused.employmentStatus, OfficerEmploymentStatus::captured);
    EXPECT_EQ(refused.loyalty, 90);
    EXPECT_EQ(refused.lastRecruitAttemptDay, 40);
    // The refusal counts as a change too, so refreshes goes from 1 to 2.
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(takeToast(), "關羽 refused (rate: 0%, loyalty dropped to 90)");
}

TEST_F(OfficerMenuCaptiveTest, ReleaseFreesAndExecutionNeedsConfirmation) {
    capture(60);
    openMenu(guanYu);
    tap("capturedOfficerRelease");
    // Release leaves the officer free and tied to no faction.
    EXPECT_EQ(state->officerStates.at(guanYu).employmentStatus, OfficerEmploymentStatus::free);
    EXPECT_EQ(state->officerStates.at(guanYu).factionId, std::nullopt);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(takeToast(), "关羽 已被释放");

    capture(60);
    openMenu(guanYu);
    tap("capturedOfficerExecute");
    // Execution opens a confirmation instead of acting at once.
    ASSERT_EQ(topName(), "executeConfirm");
    EXPECT_EQ(pauses("officer_menu"), 0) << "the confirmation holds no pause reason";
    EXPECT_EQ(text("executeConfirmQuestion"), "确定要处斩 关羽 吗？此操作不可恢复。");
    // Cancelling leaves him captured, asks for no refresh and shows no toast, so refreshes stays
    // at the 1 from the release.
    tap("executeConfirmCancel");
    EXPECT_EQ(state->officerStates.at(guanYu).employmentStatus, OfficerEmploymentStatus::captured);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(takeToast(), "");

    // He is still a prisoner, so the menu can be opened again for the confirmed run.
    openMenu(guanYu);
    tap("capturedOfficerExecute");
    tap("executeConfirmConfirm");
    const OfficerState& dead = state->officerStates.at(guanYu);
    // Execution marks him dead, zeroes his loyalty and takes him out of any city; refreshes rises
    // to 2.
    EXPECT_EQ(dead.employmentStatus, OfficerEmploymentStatus::dead);
    EXPECT_EQ(dead.loyalty, 0);
    EXPECT_EQ(dead.cityIdx, std::nullopt);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(takeToast(), "关羽 已被处斩");
}

TEST_F(OfficerMenuCaptiveTest, ActionsLookAtThePrisonerAgainWhenCarriedOut) {
    // The confirmation leaves game time running: the prisoner escapes before the player confirms.
    capture(60);
    openMenu(guanYu);
    tap("capturedOfficerExecute");
    // Between opening the confirmation and confirming it, he is made an employed officer of
    // faction 2 again.
    setOfficer(guanYu, {.factionId = 2, .employmentStatus = OfficerEmploymentStatus::employed});
    tap("executeConfirmConfirm");
    // Confirming checks the current state rather than the one the menu opened with, so nothing is
    // done, no refresh is asked for, and a toast gives the reason.
    EXPECT_EQ(state->officerStates.at(guanYu).employmentStatus, OfficerEmploymentStatus::employed);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(takeToast(), "关羽 已不是本势力的俘虏");
}

TEST_F(OfficerMenuCaptiveTest, AnotherFactionsPrisonerShowsOnlyANote) {
    // He is held by faction 4 and has a recent attempt, which would put recruitment in cooldown if
    // the player held him.
    capture(60, 30, 4);
    openMenu(guanYu);
    // Only the player's prisoners get actions: here there are no cards, no rate and no cooldown,
    // just a note.
    EXPECT_TRUE(cards().empty());
    EXPECT_EQ(text("capturedOfficerCaptor"), "被 袁绍 俘虏");
    EXPECT_EQ(text("capturedOfficerOtherFaction"), "此武将被其他势力俘虏");
    EXPECT_EQ(child<QLabel>("capturedOfficerSuccessRate"), nullptr);
    EXPECT_EQ(child<QLabel>("capturedOfficerCooldown"), nullptr);
    tap("capturedOfficerClose");

    // A captor missing from the game: no captor line.
    state->factions.erase(4);
    // With faction 4 gone, the menu still opens and keeps the note, but it drops the captor line.
    openMenu(guanYu);
    EXPECT_EQ(child<QLabel>("capturedOfficerCaptor"), nullptr);
    EXPECT_EQ(text("capturedOfficerOtherFaction"), "此武将被其他势力俘虏");
}

TEST_F(OfficerMenuCaptiveTest, PicturesInFourLocales) {
    const auto& locales = test::fourLocales();
    for (const auto& [locale, tag] : locales) {
        SCOPED_TRACE(tag);
        LocaleSettings::setLocale(locale);
        // Loyalty 71 with a recent attempt gives the cooling view.
        capture(71, 30);
        openMenu(guanYu);
        picture(std::string("captive_menu_cooling_") + tag);
        tap("capturedOfficerClose");
        capture(45);
        openMenu(guanYu);
        picture(std::string("captive_menu_") + tag);
        tap("capturedOfficerExecute");
        h.advance(300);
        picture(std::string("execute_confirm_") + tag);
        tap("executeConfirmCancel");
        // Held by faction 4, for the other-faction view.
        capture(85, std::nullopt, 4);
        openMenu(guanYu);
        picture(std::string("captive_menu_other_faction_") + tag);
        tap("capturedOfficerClose");
        // Every dialog opened in the pass has been closed, leaving only the page.
        EXPECT_EQ(nav->depth(), 1);
    }
}

}  // namespace
