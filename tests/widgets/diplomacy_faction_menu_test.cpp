// The faction menu on a real window over a hand-made game: which entries it offers, the war, peace and
// joint-war flows through their confirmations into the game state (as the map screen's callbacks do
// it), and the diplomat posting and recall with the game state, the pause and the toasts after them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <chrono>

#include "app/navigator.hpp"
#include "app/support/widget_app.hpp"
#include "events/service_registry.hpp"
#include "services/ai/ai_test_world.hpp"
#include "services/game_time_service.hpp"
#include "widgets/dialogs/diplomat_dialogs.hpp"
#include "widgets/dialogs/faction_menu_dialog.hpp"
#include "widgets/quick_message_overlay.hpp"

using namespace th;
using test::AiWorld;

namespace {

/// Player 1 with cities 0 and 4; factions 2, 3 and 5 with a city each (capitals 城1, 城2, 城3); 6 has none.
AiWorld menuWorld() {
    // Faction 6 is declared but given no city, so it can appear only as a relation partner, as the
    // joint-war test uses it.
    AiWorld w;
    w.faction(1).faction(2).faction(3).faction(5).faction(6);
    w.city(0, 1).city(1, 2).city(2, 3).city(3, 5).city(4, 1);
    // The second argument is whether the computer plays the faction; here it does not, so the
    // player acts through the menu.
    w.player(1, false);
    return w;
}

// Each test gets a fresh page on a navigator and a game clock registered as a singleton, so that
// the diplomat chooser's pause can be counted through `clock`. A test builds its game with `start`
// before any `open`.
class FactionMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new QWidget;
        nav = h.openNavigator(page);
        // The clock starts at day 0. The menu's own day comes separately from `open`, so the
        // clock's date has no bearing on cooldowns here.
        clock = std::make_shared<GameTimeService>(GameDate{std::chrono::days{0}});
        serviceRegistry().registerSingleton<GameTimeService>(clock);
    }
    void TearDown() override {
        // Unregistering before disposing means that nothing fetched from the registry after the
        // test can receive a disposed clock.
        serviceRegistry().unregister<GameTimeService>();
        clock->dispose();
    }

    // Calling it again replaces the whole game with a fresh one, which the loops below use to
    // start each case clean.
    void start(AiWorld world) { state = world.build(); }

    /// Opens the menu of `targetId` with callbacks that act as the map screen's do.
    void open(int targetId, int day = 100) {
        FactionMenuRequest r;
        // Cooldowns are counted from this day. With the default of 100, a peace made on day 90
        // leaves 50 of its 60 days, and one made on day 100 leaves all 60.
        r.currentDay = day;
        r.gameState = state;
        // `at` throws if the faction is absent, so faction 1 and the target must exist in the
        // built world.
        r.playerFaction = state->factions.at(1);
        r.targetFaction = state->factions.at(targetId);
        // Each callback appends a token to `calls`, so a test can tell whether the dialog reached
        // it and in what order.
        r.onLocateCapital = [this] { calls.push_back("locate"); };
        // `targetId` and `day` are captured by value because the lambda runs long after `open`
        // returns. The state change here stands in for the map screen's handling.
        r.onWarStateChange = [this, targetId, day](bool war) {
            calls.push_back(war ? "war" : "peace");
            if (war)
                state->declareWar(1, targetId, day, "玩家主动宣战");
            else
                state->makePeace(1, targetId, day, "玩家主动停战");
        };
        // The target, not the player, declares war on the chosen enemy, which is why tests then
        // check `isAtWar(targetId, enemy)`.
        r.onRequestJointWar = [this, targetId, day](const Faction& enemy) {
            calls.push_back("joint:" + std::to_string(enemy.id));
            state->declareWar(targetId, enemy.id, day, "响应势力1的协战请求");
        };
        r.onRefresh = [this] { calls.push_back("refresh"); };
        // `menuDone` finishes once the menu has closed, by any route. Advancing 300 ms of virtual
        // time lets the menu appear before the next lookup.
        menuDone = faction_menu::show(page, std::move(r));
        h.advance(300);
    }

    // Lookups search only the topmost route, so widgets of a dialog lying underneath are never
    // found.
    QWidget* top() { return nav->topContent(); }
    template <class T = QWidget>
    T* child(const QString& name) {
        return top() ? top()->findChild<T*>(name) : nullptr;
    }
    // An entry counts as shown if a widget named "factionMenu" plus the entry exists.
    bool shown(const QString& entry) { return child("factionMenu" + entry) != nullptr; }
    // Enabled is read from the `menuEnabled` dynamic property, not from `QWidget::isEnabled`. A
    // missing entry counts as disabled.
    bool enabled(const QString& entry) {
        auto* w = child("factionMenu" + entry);
        return w && w->property("menuEnabled").toBool();
    }
    QString text(const QString& name) {
        auto* l = child<QLabel>(name);
        return l ? l->text() : QString();
    }
    void tap(const QString& name) {
        auto* w = child(name);
        // A failed `ASSERT` returns only from this helper, so the calling test carries on and its
        // later checks fail too.
        ASSERT_NE(w, nullptr) << name.toStdString();
        // The click lands at (10, 10), inside any entry or button, and is followed by 300 ms so
        // that whatever the tap opens or closes has settled.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, 10));
        h.advance(300);
    }
    void tapOutside() {
        // Clicking at (5, 5) of the dialog's parent lands outside the dialog, which dismisses
        // whatever is on top.
        QTest::mouseClick(top()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        h.advance(300);
    }
    QString toastText() {
        // The text is the current toast's `message` property, or empty without a toast. Tests
        // clear the overlay between checks so that an earlier toast is not read.
        auto* toast = QuickMessageOverlay::currentToast();
        return toast ? toast->property("message").toString() : QString();
    }

    test::WindowHarness h;
    std::shared_ptr<GameTimeService> clock;
    std::shared_ptr<GameState> state;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
    std::vector<std::string> calls;
    async::Task<void> menuDone;
};

TEST_F(FactionMenuTest, EntriesFollowTheRelation) {
    AiWorld w = menuWorld();
    // A fourth argument of true puts the pair at war, so the player fights 2 but only dislikes 3
    // and 5.
    w.relation(1, 2, -50, true).relation(1, 3, -20).relation(2, 3, -5).relation(1, 5, -20);
    // With no capital, Locate stays listed but disabled for faction 5.
    w.fields.factions.at(5).capital.clear();
    start(std::move(w));
    state->makePeace(1, 5, 90, "测试");  // ten days before the menu's day: 50 days of cooldown left

    struct Case {
        const char* name;
        int target;
        std::vector<const char*> shownEntries;
        std::vector<const char*> enabledEntries;
        QString warSubtitle;
        QString jointWarSubtitle;  // a disabled entry says why
    };
    const std::vector<Case> cases = {
        {"own faction", 1, {"Locate"}, {"Locate"}, {}, {}},
        {"at war", 2, {"Locate", "Peace", "JointWar", "Send"}, {"Locate", "Peace"}, "与该势力停止战争状态",
         "与该势力交战中，无法请求协战"},
        {"unfriendly, a candidate for a joint war", 3, {"Locate", "War", "JointWar", "Send"},
         {"Locate", "War", "JointWar", "Send"}, "向该势力宣战", "请求该势力协助攻打共同敌人"},
        {"cooldown, no capital", 5, {"Locate", "War", "JointWar", "Send"}, {"Send"}, "停战冷却期中，还需50天",
         "势力5与您的敌人关系尚可，不太可能协战"},
    };
    // Every entry is checked both ways, so an extra entry fails a case as surely as a missing one.
    const std::vector<const char*> all = {"Locate", "War", "Peace", "JointWar", "Send", "Recall"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.target);
        for (const char* e : all) {
            const bool s = std::find_if(c.shownEntries.begin(), c.shownEntries.end(),
                                        [&](const char* x) { return std::string(x) == e; }) != c.shownEntries.end();
            const bool en = std::find_if(c.enabledEntries.begin(), c.enabledEntries.end(),
                                         [&](const char* x) { return std::string(x) == e; }) != c.enabledEntries.end();
            EXPECT_EQ(shown(e), s) << e;
            EXPECT_EQ(enabled(e), en) << e;
        }
        // While at war the war slot holds Peace, so target 2's subtitle is read from the Peace
        // entry.
        if (!c.warSubtitle.isEmpty()) {
            EXPECT_EQ(text(c.target == 2 ? "factionMenuPeaceSubtitle" : "factionMenuWarSubtitle"), c.warSubtitle);
        }
        if (!c.jointWarSubtitle.isEmpty()) {
            EXPECT_EQ(text("factionMenuJointWarSubtitle"), c.jointWarSubtitle);
        }
        // Dismissing the menu before the next case means `open` never stacks two menus.
        tapOutside();
        EXPECT_TRUE(menuDone.isDone());
    }
    open(2);
    EXPECT_NE(child("factionMenuBadgeIcon_gavel"), nullptr) << "at war: the gavel";
    EXPECT_EQ(text("factionMenuBadgeText"), QString::fromUtf8("开战"));
    // The badge colour is compared as text from the `badgeColor` property.
    EXPECT_EQ(child("factionMenuBadge")->property("badgeColor").toString(), QString("#ffef5350"));
    tap("factionMenuLocate");
    // Locate calls only its callback and closes the menu, leaving the page alone on the navigator
    // at depth 1.
    EXPECT_EQ(calls, std::vector<std::string>{"locate"});
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_TRUE(menuDone.isDone());
}

// The cases sit on each side of the boundaries -41/-40, 39/40 and 79/80. Only values of -40 and
// below get a confirmation, with milder wording at exactly -40. Higher values get one of three
// refusal toasts.
TEST_F(FactionMenuTest, WarEntryByRelationValue) {
    struct Case {
        int value;
        bool confirmation;
        QString message;  // the confirmation's message or the refusal toast
    };
    const std::vector<Case> cases = {
        {-40, true, "与势力2关系「险恶」(-40)，虽有嫌隙但尚未深仇大恨。\n强行开战师出勉强，是否执意宣战？"},
        {-41, true, "与势力2关系已至「最恶」(-41)，\n是否宣战？宣战后双方将进入战争状态。"},
        {0, false, "势力2与我方并无仇怨，无故开战恐失人心。"},
        {39, false, "势力2与我方并无仇怨，无故开战恐失人心。"},
        {40, false, "势力2师出无名，切不可轻启战端！"},
        {79, false, "势力2师出无名，切不可轻启战端！"},
        {80, false, "势力2岂能恩将仇报、无故兴兵！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The toast and the call log are cleared per case, so a refusal cannot be matched against
        // the previous case's toast.
        QuickMessageOverlay::clear();
        calls.clear();
        AiWorld w = menuWorld();
        w.relation(1, 2, c.value);
        start(std::move(w));
        open(2);
        tap("factionMenuWar");
        // The menu's task is done before the confirmation or the toast shows, so the menu never
        // lies under the confirmation.
        EXPECT_TRUE(menuDone.isDone()) << "the menu closes first";
        if (!c.confirmation) {
            EXPECT_EQ(nav->depth(), 1);
            EXPECT_EQ(toastText(), c.message);
            EXPECT_TRUE(calls.empty());
            continue;
        }
        // Depth 2 is the page plus the confirmation.
        ASSERT_EQ(nav->depth(), 2);
        EXPECT_EQ(text("warConfirmMessage"), c.message);
        // Cancel, the close button and a tap outside declare nothing.
        tap("warConfirmCancel");
        EXPECT_TRUE(calls.empty());
        // Each dismissal has closed both the confirmation and the menu, so the flow is reopened
        // from the menu each time.
        open(2);
        tap("factionMenuWar");
        tap("warConfirmClose");
        open(2);
        tap("factionMenuWar");
        tapOutside();
        EXPECT_TRUE(calls.empty());
        EXPECT_FALSE(state->isAtWar(1, 2));
        open(2);
        tap("factionMenuWar");
        tap("warConfirmAction");
        EXPECT_EQ(calls, std::vector<std::string>{"war"});
        EXPECT_TRUE(state->isAtWar(1, 2));
        // Declaring war lowers the relation by 100 and clamps it at -100. For -40 this is
        // max(-140, -100) = -100, and likewise for -41.
        EXPECT_EQ(state->getFactionRelationValue(1, 2), std::max(c.value - 100, -100));
    }
}

TEST_F(FactionMenuTest, ConfirmationsActOnlyWhileTheirStepStillMakesSense) {
    AiWorld w = menuWorld();
    // Only the pair 1 and 3 starts at war. Faction 2 and faction 5 are at -60, below -40, so their
    // War entries lead to a confirmation.
    w.relation(1, 2, -60).relation(1, 3, -60, true).relation(1, 5, -60);
    start(std::move(w));

    // War confirmed after a war began meanwhile: no second declaration.
    open(2);
    tap("factionMenuWar");
    // The war begins after the confirmation opened, so the confirmation must check the state again
    // when its action is tapped.
    state->declareWar(2, 1, 100, "AI决策宣战");
    // The relation is recorded so the test can show that no second war penalty was applied.
    const int before = state->getFactionRelationValue(1, 2);
    tap("warConfirmAction");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(state->getFactionRelationValue(1, 2), before);
    EXPECT_EQ(toastText(), QString::fromUtf8("已与势力2处于交战状态")) << "the player is told why";
    QuickMessageOverlay::clear();

    // Peace confirmed after the war ended meanwhile: nothing proposed.
    open(3);
    tap("factionMenuPeace");
    state->makePeace(1, 3, 100, "测试");
    tap("peaceConfirmAction");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(toastText(), QString::fromUtf8("已不再与势力3交战，无需停战"));
    QuickMessageOverlay::clear();

    // War confirmed after a peace came meanwhile: the cooldown holds, no war.
    open(5);
    tap("factionMenuWar");
    ASSERT_NE(child("warConfirmAction"), nullptr);
    // A peace made on day 100 starts a full 60-day cooldown, which the toast below quotes.
    state->makePeace(1, 5, 100, "测试");
    tap("warConfirmAction");
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(state->isAtWar(1, 5));
    EXPECT_EQ(toastText(), QString::fromUtf8("与势力5停战冷却期中，还需60天，无法宣战"));
    QuickMessageOverlay::clear();

    // Still at war and still at peace: the two confirmations act.
    open(2);
    tap("factionMenuPeace");
    tap("peaceConfirmAction");
    EXPECT_EQ(calls, std::vector<std::string>{"peace"});
    EXPECT_FALSE(state->isAtWar(1, 2));
    // The player's own peace on day 100 gives the same 60 days, counted from the menu's day 100.
    EXPECT_EQ(state->getPeaceCooldownDaysLeft(1, 2, 100), 60);
}

TEST_F(FactionMenuTest, JointWarOffersOnlyEnemiesTheTargetDislikesAndIsNotFighting) {
    AiWorld w = menuWorld();
    // The player fights 3, 5 and 6; the target 2 dislikes 3 (-1), not 5 (0), and already fights 6.
    w.relation(1, 3, -80, true).relation(1, 5, -80, true).relation(1, 6, -80, true);
    w.relation(2, 3, -1).relation(2, 5, 0).relation(2, 6, -90, true);
    start(std::move(w));
    // The player's enemies are exactly the factions at war with faction 1.
    EXPECT_EQ(faction_menu::playerEnemies(*state, 1), (std::vector<int>{3, 5, 6}));
    // A candidate must be disliked by the target, below 0: -1 qualifies and 0 does not. It must
    // also not already be at war with the target, which rules out 6.
    EXPECT_EQ(faction_menu::jointWarCandidates(*state, 1, 2), std::vector<int>{3});

    open(2);
    ASSERT_TRUE(enabled("JointWar"));
    tap("factionMenuJointWar");
    ASSERT_EQ(nav->depth(), 2);
    // The chooser names only candidates, so there is no row for 5 and none for 6.
    EXPECT_EQ(child("jointWarChooserRow5"), nullptr);
    EXPECT_EQ(child("jointWarChooserRow6"), nullptr) << "already at war with the target";
    EXPECT_EQ(text("jointWarChooserRow3Subtitle"), QString::fromUtf8("势力2对其关系：-1"));
    // Choosing the row runs the joint-war callback, which makes 2 declare war on 3.
    tap("jointWarChooserRow3");
    EXPECT_EQ(calls, std::vector<std::string>{"joint:3"});
    EXPECT_TRUE(state->isAtWar(2, 3));

    // Open again: 3 now fights 2, so no candidate is left and the entry is disabled.
    open(2);
    EXPECT_FALSE(enabled("JointWar"));
    tapOutside();

    // A candidate whose war with the target starts while the chooser is open is not named.
    AiWorld again = menuWorld();
    again.relation(1, 3, -80, true).relation(2, 3, -50);
    start(std::move(again));
    calls.clear();
    open(2);
    tap("factionMenuJointWar");
    // The war starts after the chooser was laid out, so the row must check the state again when
    // tapped.
    state->declareWar(2, 3, 100, "AI决策宣战");
    tap("jointWarChooserRow3");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(toastText(), QString::fromUtf8("势力2已在与势力3交战"));
    QuickMessageOverlay::clear();

    // Relations changed after the menu was laid out: the entry answers with its toasts.
    AiWorld late = menuWorld();
    late.relation(1, 3, -80, true).relation(2, 3, -50);
    start(std::move(late));
    open(2);
    // Writing the relation directly bypasses any event, so the entry laid out enabled is now stale
    // and has to check again on the tap.
    state->factionRelations.at(relationKey(2, 3)).relationValue = 10;
    tap("factionMenuJointWar");
    EXPECT_EQ(nav->depth(), 2) << "the menu stays open";
    EXPECT_EQ(toastText(), QString::fromUtf8("势力2与您的敌人关系尚可，不太可能协战"));
    QuickMessageOverlay::clear();
    // The peace removes the player's only enemy, which brings the other refusal toast.
    state->makePeace(1, 3, 100, "测试");
    tap("factionMenuJointWar");
    EXPECT_EQ(toastText(), QString::fromUtf8("您当前没有交战中的敌人"));
    EXPECT_TRUE(calls.empty());
}

TEST_F(FactionMenuTest, DiplomatPostingAndRecall) {
    AiWorld w = menuWorld();
    // Judging by the abilities line checked below, the last two numbers are intelligence and then
    // politics. Officer 10 thus has intelligence 60 and politics 72.
    w.officer(10, 1, 0, 50, 50, 60, 72).officer(11, 1, 0, 50, 50, 61, 95).officer(12, 1, 4, 50, 50, 62, 88);
    // Officer 13 is busy with civil affairs, officer 14 is captured and officer 15 serves faction
    // 2, so none of them is offered.
    w.officer(13, 1, 0, 50, 50, 50, 99, OfficerTaskStatus::civilAffairs);
    w.officer(14, 1, 0, 50, 50, 50, 99, OfficerTaskStatus::standby, OfficerEmploymentStatus::captured);
    w.officer(15, 2, 1, 50, 50, 50, 99);
    start(std::move(w));

    const auto available = diplomat_dialogs::availableOfficers(*state, 1);
    std::vector<int> ids;
    for (const auto& o : available) ids.push_back(o.id);
    // The available officers come ordered by politics, highest first: 95, 88 and then 72.
    EXPECT_EQ(ids, (std::vector<int>{11, 12, 10}));

    // The chooser holds the pause from the step that closes the menu; closing it lets go.
    open(2);
    tap("factionMenuSend");
    // The pause is held under the `diplomat_select` key from the moment the menu gives way to the
    // chooser.
    EXPECT_EQ(clock->pauseCount("diplomat_select"), 1);
    // The three ratings follow the politics order of 95, 88 and 72.
    EXPECT_EQ(text("diplomatChooserRow11Rating"), QString::fromUtf8("卓越"));
    EXPECT_EQ(text("diplomatChooserRow12Rating"), QString::fromUtf8("优秀"));
    EXPECT_EQ(text("diplomatChooserRow10Rating"), QString::fromUtf8("良好"));
    EXPECT_EQ(text("diplomatChooserRow10Abilities"), QString::fromUtf8("政治: 72 | 智力: 60"));
    tapOutside();
    EXPECT_EQ(clock->pauseCount("diplomat_select"), 0);
    EXPECT_TRUE(state->diplomatAssignments.empty());

    // Chosen but cancelled: nothing changes, the pause is released.
    open(2);
    tap("factionMenuSend");
    tap("diplomatChooserRow12");
    ASSERT_NE(child("diplomatConfirmAction"), nullptr);
    EXPECT_EQ(clock->pauseCount("diplomat_select"), 1);
    // The residence is the target's capital, which is city 1 of faction 2.
    EXPECT_EQ(text("diplomatConfirmResidence"), QString::fromUtf8("• 驻地：城1"));
    tap("diplomatConfirmCancel");
    EXPECT_EQ(clock->pauseCount("diplomat_select"), 0);
    EXPECT_TRUE(state->diplomatAssignments.empty());

    // Confirmed: posted, out of his city, the screen refreshed and told.
    open(2);
    tap("factionMenuSend");
    tap("diplomatChooserRow12");
    tap("diplomatConfirmAction");
    EXPECT_EQ(clock->pauseCount("diplomat_select"), 0);
    const auto posting = state->getDiplomatBetween(1, 2);
    ASSERT_TRUE(posting.has_value());
    EXPECT_EQ(posting->officerId, 12);
    EXPECT_EQ(state->officerStates.at(12).taskStatus, OfficerTaskStatus::diplomacy);
    const auto& city4 = state->cityStates.at(4).officers;
    // Posting an officer removes him from city 4's officer list.
    EXPECT_EQ(std::count(city4.begin(), city4.end(), 12), 0);
    // Only the refresh callback runs; posting needs none of the war callbacks.
    EXPECT_EQ(calls, std::vector<std::string>{"refresh"});
    EXPECT_EQ(toastText(), QString::fromUtf8("武将12 已被任命为驻 势力2 外交官"));
    QuickMessageOverlay::clear();

    // The menu now offers the recall with his name and the capital.
    open(2);
    // A posted diplomat replaces Send with Recall.
    EXPECT_FALSE(shown("Send"));
    EXPECT_EQ(text("factionMenuRecallSubtitle"), QString::fromUtf8("武将12 驻于 城1"));
    tap("factionMenuRecall");
    EXPECT_EQ(clock->pauseCount("diplomat_select"), 0) << "the recall holds no pause";
    EXPECT_EQ(text("recallConfirmConsequences"),
              QString::fromUtf8("• 与 势力2 的关系将自然恶化\n• 武将12 将返回己方首都\n• 累计外交花费：0 金"));
    tap("recallConfirmAction");
    EXPECT_FALSE(state->getDiplomatBetween(1, 2).has_value());
    // A recalled officer goes back to standby, and Send becomes available again.
    EXPECT_EQ(state->officerStates.at(12).taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(toastText(), QString::fromUtf8("武将12 已从 势力2 撤回并解除外交职务"));
    QuickMessageOverlay::clear();
    open(2);
    EXPECT_TRUE(shown("Send"));
    tapOutside();
}

TEST_F(FactionMenuTest, RecallOfAPostingThatIsGoneWarnsInsteadOfReportingSuccess) {
    AiWorld w = menuWorld();
    w.officer(10, 1, 0, 50, 50, 60, 72);
    start(std::move(w));
    // The posting is made directly on day 90, so the menu opens with Recall already offered.
    ASSERT_TRUE(state->assignDiplomat(1, 2, 10, 90).has_value());
    open(2);
    tap("factionMenuRecall");
    state->diplomatAssignments.clear();  // ended meanwhile (the diplomacy upkeep, a fallen target)
    tap("recallConfirmAction");
    EXPECT_EQ(toastText(), QString::fromUtf8("外交官 武将10 已不在 势力2，无需撤回"));
    // Refresh still runs, so the screen catches up with the posting that went away.
    EXPECT_EQ(calls, std::vector<std::string>{"refresh"});
}

TEST_F(FactionMenuTest, SendWithoutAnIdleOfficerKeepsTheMenuOpen) {
    // `menuWorld` has no officers at all, so no one is free to post.
    start(menuWorld());
    open(2);
    tap("factionMenuSend");
    // The menu stays on top at depth 2, its task is still running, and no pause was taken.
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_FALSE(menuDone.isDone());
    EXPECT_EQ(toastText(), QString::fromUtf8("没有空闲的武将可担任外交官"));
    EXPECT_EQ(clock->pauseCount("diplomat_select"), 0);
    tapOutside();
}

}  // namespace
