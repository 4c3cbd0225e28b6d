// The game's events on the main map screen: the serial dialog queue with its pauses and answers, the
// joint-war question, hosted play, toasts, notifications, recruitment and the daily hand-off.
#include "screens/main_map_fixture.hpp"

#include <QLabel>
#include <QPushButton>

#include "game/components/city_component.hpp"
#include "widgets/dialogs/app_game_dialogs.hpp"
#include "services/game_notification_service.hpp"

namespace th {
namespace {

using MainMapEventsTest = test::MainMapFixture;

/// The name of another faction than the player's.
std::string otherFaction(const GameState& state, int skip = 0) {
    // Returns the name of the (skip+1)-th faction that is not the player's, in the map's iteration
    // order. Because of the short-circuit, skip only counts down on non-player factions: with skip
    // = 1, the first other faction takes skip from 1 to 0 and fails, and the second one matches.
    for (const auto& [id, f] : state.factions)
        if (id != state.selectedFactionId && skip-- == 0) return f.name;
    // An empty name means there are fewer than skip+1 factions besides the player's.
    return {};
}
// Walks the same map in the same order, so otherFactionId(s, k) and otherFaction(s, k) name the
// same faction as long as the state is unchanged between the calls.
int otherFactionId(const GameState& state, int skip = 0) {
    for (const auto& [id, f] : state.factions)
        if (id != state.selectedFactionId && skip-- == 0) return id;
    // -1 means there is no such faction.
    return -1;
}

// Three events arrive before any settling, so only the first dialog opens and the other two wait
// in the page's dialog queue.
TEST_F(MainMapEventsTest, QueuedDialogsOpenOneAtATimeInOrderWithTheClockPausedAndEveryRequestAnswered) {
    open();
    // Dialogs named in held stay open until the test resolves them, which lets the queue order be
    // checked step by step.
    dialogs->held = {"warNotification", "peaceRequest", "warRequest"};
    std::vector<std::pair<std::string, bool>> replies;
    const std::string a = otherFaction(*state), b = otherFaction(*state, 1);
    bus().fire(WarNotificationEvent("declaration", a, b));
    bus().fire(PeaceRequestEvent(otherFactionId(*state), a, playerName(),
                                 [&](bool v) { replies.emplace_back("peace", v); }));
    bus().fire(WarRequestEvent(otherFactionId(*state, 1), b, [&](bool v) { replies.emplace_back("war", v); }));
    settle();
    EXPECT_EQ(dialogs->openNames(), std::vector<std::string>{"warNotification"});
    // Each open dialog holds one clock pause under its own reason, so the count per reason shows
    // which dialog owns the pause.
    EXPECT_EQ(pauses("war_notification"), 1);
    EXPECT_EQ(page->queuedDialogJobs(), 2u);

    dialogs->resolve("warNotification");
    settle();
    // Resolving the notice releases its pause before the next job opens. The clock stays paused
    // only because the peace request then takes its own pause.
    EXPECT_EQ(pauses("war_notification"), 0);
    EXPECT_EQ(dialogs->openNames(), std::vector<std::string>{"peaceRequest"});
    EXPECT_EQ(pauses("peace_request"), 1);
    EXPECT_TRUE(clock().isPaused());
    // The prompt names the requesting faction, a, not the player.
    EXPECT_EQ(dialogs->lastPeacePrompt, a + "向你提出停战请求");

    dialogs->resolve("peaceRequest", true);
    settle();
    EXPECT_EQ(dialogs->openNames(), std::vector<std::string>{"warRequest"});
    EXPECT_EQ(dialogs->lastWarRequestName, b);
    dialogs->resolve("warRequest");  // closed without an answer: false
    settle();
    // Replies keep firing order. Accepting peace yields true, and closing the war request without
    // an answer yields false.
    EXPECT_EQ(replies, (std::vector<std::pair<std::string, bool>>{{"peace", true}, {"war", false}}));
    // The clock runs again only once the queue is empty and every pause has been released.
    EXPECT_FALSE(clock().isPaused());
    EXPECT_EQ(page->queuedDialogJobs(), 0u);
}

// The request arrives after exitToTitle has begun, so the page must not open a dialog that the
// player could never answer.
TEST_F(MainMapEventsTest, RequestsReachingALeavingScreenAreAnsweredFalseAtOnce) {
    open();
    auto exit = page->exitToTitle();
    std::vector<bool> replies;
    bus().fire(PeaceRequestEvent(otherFactionId(*state), otherFaction(*state), playerName(),
                                 [&](bool v) { replies.push_back(v); }));
    settle();
    // Either no reply or exactly one false is accepted. A true here would commit the player to
    // something no one was asked about.
    EXPECT_TRUE(replies.empty() || replies == std::vector<bool>{false});
    EXPECT_EQ(dialogs->count("peaceRequest"), 0);
}

TEST_F(MainMapEventsTest, JointWarRequestAsksOnlyWhenThePlayerIsOneOfTheTwoAndAnswersNoWhenHostedTimeRunsOut) {
    // Replaces the fake dialog service, so the card below is the real widget pushed onto the
    // navigator.
    GameDialogs::install(std::make_shared<AppGameDialogs>());  // the real question, on the real window
    open();
    std::vector<bool> replies;
    const std::string a = otherFaction(*state), b = otherFaction(*state, 1);
    // The player is neither the asker nor the asked, so the reply is false at once and no card is
    // pushed: the navigator depth stays 2.
    bus().fire(JointWarRequestEvent(a, b, playerName(), [&](bool v) { replies.push_back(v); }));
    settle();
    EXPECT_EQ(replies, std::vector<bool>{false}) << "neither asks nor is asked: no dialog";
    EXPECT_EQ(nav()->depth(), 2);

    // The player's faction is asked: the agree wording, and it waits for the player.
    bus().fire(JointWarRequestEvent(a, playerName(), b, [&](bool v) { replies.push_back(v); }));
    settle();
    auto* card = nav()->topContent();
    ASSERT_EQ(card->objectName(), "jointWarRequest");
    // Reads a label on the card by its object name.
    auto text = [&](const char* name) { return card->findChild<QLabel*>(name)->text().toStdString(); };
    EXPECT_EQ(text("jointWarRequestMessage"), a + " 请求你协助攻打 " + b);
    EXPECT_EQ(text("jointWarRequestConsequence"), "同意后，你将向 " + b + " 宣战");
    auto* agree = card->findChild<QPushButton*>("jointWarRequestConfirm");
    EXPECT_EQ(agree->text().toStdString(), "同意协战");
    EXPECT_EQ(pauses("joint_war_request"), 1);
    // Waits 6000 ms, longer than the five-second hosted time-out, to show that an unhosted card
    // has no timer.
    wait(6000);
    EXPECT_EQ(nav()->topContent(), card) << "not hosted: it waits for the player";
    QTest::mouseClick(agree, Qt::LeftButton);
    wait(300);
    // The earlier false comes from the first request, and the true comes from the click on the
    // agree button.
    EXPECT_EQ(replies, (std::vector<bool>{false, true}));
    EXPECT_EQ(pauses("joint_war_request"), 0);

    // Hosted, the player's faction asks: the request wording; unanswered after five seconds it is a no.
    state->setFactionAIEnabled(playerId(), true);
    bus().fire(JointWarRequestEvent(playerName(), a, b, [&](bool v) { replies.push_back(v); }));
    settle();
    card = nav()->topContent();
    ASSERT_EQ(card->objectName(), "jointWarRequest");
    EXPECT_EQ(text("jointWarRequestMessage"), "是否要请求 " + a + " 协助攻打 " + b + "？");
    EXPECT_EQ(text("jointWarRequestConsequence"), "如果对方同意，" + a + " 将向 " + b + " 宣战");
    EXPECT_EQ(card->findChild<QPushButton*>("jointWarRequestConfirm")->text().toStdString(), "请求协战");
    EXPECT_EQ(pauses("joint_war_request"), 1);
    // Waits 5100 ms, just past five seconds. An unanswered hosted card then answers false and pops
    // itself, so the depth returns to 2.
    wait(5100);
    EXPECT_EQ(replies, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(pauses("joint_war_request"), 0);
    EXPECT_EQ(nav()->depth(), 2);
}

TEST_F(MainMapEventsTest, JointWarRequestsWaitInTheQueueBehindOtherDialogs) {
    open();
    dialogs->held = {"warNotification"};
    std::vector<bool> replies;
    const std::string a = otherFaction(*state), b = otherFaction(*state, 1);
    bus().fire(WarNotificationEvent("declaration", a, b));
    bus().fire(JointWarRequestEvent(a, playerName(), b, [&](bool v) { replies.push_back(v); }));
    settle();
    // The joint-war request waits as a job in the same queue as the war notice.
    EXPECT_EQ(page->queuedDialogJobs(), 1u);
    EXPECT_EQ(pauses("joint_war_request"), 0) << "not asked while the notice is open";
    EXPECT_TRUE(replies.empty());
    dialogs->resolve("warNotification");
    settle();
    // The fake service opens nothing and yields no answer: that counts as a no.
    EXPECT_EQ(replies, std::vector<bool>{false});
    EXPECT_EQ(page->queuedDialogJobs(), 0u);
    EXPECT_FALSE(clock().isPaused());
}

TEST_F(MainMapEventsTest, HostedPeaceAnswersAreReportedAsToasts) {
    open();
    state->setFactionAIEnabled(playerId(), true);
    const std::string a = otherFaction(*state);
    // Presets the fake's answer, standing in for the computer's decision while the player's
    // faction is hosted.
    dialogs->answer("peaceRequest", true);
    bus().fire(PeaceRequestEvent(otherFactionId(*state), a, playerName(), [](bool) {}));
    settle();
    // The hosted decision is reported as a toast, which names the requesting faction.
    EXPECT_EQ(toastText().toStdString(), "已同意 " + a + " 的停战请求");
    ASSERT_TRUE(dialogs->lastTimeoutAnswer);
    // Calling the captured time-out answer checks that it can still be called after the dialog has
    // been handled.
    dialogs->lastTimeoutAnswer();  // the computer's decision is available to the dialog's time-out
}

// The player's own faction, played by the computer, proposes peace to a much larger enemy: the dialog
// closes by itself and its answer weighs the player against that enemy (a weak player with one war
// wants the peace; weighed against itself it never would).
TEST_F(MainMapEventsTest, HostedPlayersOwnPeaceProposalIsJudgedAgainstTheEnemy) {
    GameDialogs::install(std::make_shared<AppGameDialogs>());  // the real self-closing question
    open();
    const int me = playerId();
    const int enemy = otherFactionId(*state);
    bool kept = false;
    // Keeps the first city owned by the player and gives every other city, including those of
    // third factions, to the enemy, so the player is far the weaker side.
    for (auto it = state->cityStates.begin(); it != state->cityStates.end(); ++it) {
        if (it->second.factionId == me && !kept) {
            kept = true;
            continue;
        }
        // it.value() gives a writable reference through the map iterator. Writing through
        // it->second is avoided here, possibly because it yields const access.
        it.value().factionId = enemy;
    }
    // Large funds alone still leave the player weaker, which shows that city count, not money,
    // decides this case.
    state->updateFaction(state->factions.at(me).copyWith({.funds = 50000}));
    // At war without the notice (a declaration's notice would queue ahead of the question).
    state->factionRelations.insert_or_assign(
        relationKey(me, enemy), FactionRelation{.factionAId = std::min(me, enemy), .factionBId = std::max(me, enemy),
                                                .relationValue = -100, .isAtWar = true, .warStartDay = 1});
    state->setFactionAIEnabled(me, true);
    settle();

    std::vector<bool> replies;
    // The trailing enemy id is the faction the proposal is weighed against. Weighed against the
    // player's own faction, it would be refused.
    bus().fire(PeaceRequestEvent(me, playerName(), otherFaction(*state), [&](bool v) { replies.push_back(v); },
                                 enemy));
    settle();
    ASSERT_EQ(nav()->topContent()->objectName(), "peaceRequest");
    // 5100 ms lets the hosted dialog close on its own and give the computed answer.
    wait(5100);
    EXPECT_EQ(replies, std::vector<bool>{true});
}

// One row of the table: it fires one event and lists the expected toast, toast colour, new
// notifications and rise in city-change count.
struct EventCase {
    const char* name;
    std::function<void(GameEventBus&, const GameState&)> fire;
    std::string toast;        // expected text on screen ("" for none)
    // An ARGB value. The 0xDD high byte is the alpha that every expected toast colour shares.
    QRgb background;          // of the toast
    int notifications;        // added to the notification queue
    int cityChanges;          // raise of the city-change counter
};

TEST_F(MainMapEventsTest, EventsBecomeToastsOrNotificationsByWhoTheyConcern) {
    open();
    const int me = playerId();
    const std::string mine = playerName();
    const int x = otherFactionId(*state), y = otherFactionId(*state, 1);
    const std::string xn = otherFaction(*state), yn = otherFaction(*state, 1);
    // Each row fires one event. The expected toast, notification count and city-change count
    // together show whether the event concerns the player or only other factions.
    const std::vector<EventCase> cases = {
        {"player loses a city", [&](GameEventBus& b, const GameState&) { b.fire(CityCapturedEvent(3, "城", me, x, xn)); },
         xn + " 占领了 " + state->cities.at(3).displayName(), 0xDD388E3C, 0, 1},  // the record's name by its index
        {"others trade a city", [&](GameEventBus& b, const GameState&) { b.fire(CityCapturedEvent(3, "城", y, x, xn)); },
         "", 0, 1, 1},
        {"war between others", [&](GameEventBus& b, const GameState&) { b.fire(WarDeclaredEvent(x, xn, y, yn)); }, "",
         0, 1, 0},
        {"war on the player (the notice tells)",
         [&](GameEventBus& b, const GameState&) { b.fire(WarDeclaredEvent(x, xn, me, mine)); }, "", 0, 0, 0},
        {"peace of the player, not hosted",
         [&](GameEventBus& b, const GameState&) { b.fire(PeaceDeclaredEvent(x, xn, me, mine)); }, "", 0, 0, 0},
        {"faction destroyed by others",
         [&](GameEventBus& b, const GameState&) { b.fire(FactionDestroyedEvent(y, yn, x, xn, 1, 2)); }, "", 0, 1, 0},
        {"player's officer captured",
         [&](GameEventBus& b, const GameState&) { b.fire(OfficerCapturedEvent(1, "甲", me, x)); },
         "甲 被 " + xn + " 俘虏", 0xDDD32F2F, 0, 0},
        {"captor unknown", [&](GameEventBus& b, const GameState&) { b.fire(OfficerCapturedEvent(1, "乙", me, 987654)); },
         "乙 被 未知势力 俘虏", 0xDDD32F2F, 0, 0},
        {"officers of others captured",
         [&](GameEventBus& b, const GameState&) { b.fire(OfficerCapturedEvent(1, "丙", x, y)); }, "", 0, 0, 0},
        {"player message warning",
         [&](GameEventBus& b, const GameState&) { b.fire(PlayerMessageEvent("小心", MessageType::warning)); }, "小心",
         0xDDFF9800, 0, 0},
        {"player message info",
         [&](GameEventBus& b, const GameState&) { b.fire(PlayerMessageEvent("消息", MessageType::info)); }, "消息",
         0xDD546E7A, 0, 0},
        {"capital lost", [&](GameEventBus& b, const GameState&) {
             b.fire(CapitalRelocatedEvent(xn, "甲城", "乙城", "capital_lost")); },
         xn + " 首都失守：甲城 → 乙城", 0xDD323232, 0, 0},
        {"officer returned elsewhere", [&](GameEventBus& b, const GameState&) {
             b.fire(OtherFactionOfficerRecruitedEvent(1, "丁", xn, true)); },
         "丁 回归了 " + xn, 0xDD323232, 0, 0},
    };
    auto& notes = serviceRegistry().get<GameNotificationService>();
    // Each case starts with no toast and no unread notes, and records the city-change counter, so
    // the results measure that case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuickMessageOverlay::clear();
        notes.clearAll();
        const int cityVersion = page->cityChangeVersion();
        c.fire(bus(), *state);
        settle();
        EXPECT_EQ(toastText().toStdString(), c.toast);
        // The colour is read only when a toast is expected, because currentToast() may have
        // nothing to return otherwise.
        if (!c.toast.empty()) {
            EXPECT_EQ(QuickMessageOverlay::currentToast()->property("background").value<QColor>().rgba(),
                      c.background);
        }
        EXPECT_EQ(notes.unreadCount(), c.notifications);
        // Capture events raise the counter by one, whichever factions are involved.
        EXPECT_EQ(page->cityChangeVersion() - cityVersion, c.cityChanges);
    }
}

// The war request goes through the queue. The two recruitment dialogs open beside it instead of
// waiting behind it.
TEST_F(MainMapEventsTest, RecruitmentDialogsAreNotQueuedAndEachHoldsOnePause) {
    open();
    dialogs->held = {"officerRecruitment", "warRequest"};
    const Officer officer = state->officers.begin()->second;
    bus().fire(WarRequestEvent(otherFactionId(*state), otherFaction(*state), [](bool) {}));
    bus().fire(OfficerRecruitedEvent(officer.id, officer.name, playerId(), playerName(), clock().currentDate(),
                                     officer, false));
    bus().fire(PlayerAutoRecruitedEvent(officer.id, officer.name, playerId(), playerName(), async::wallNow(), officer,
                                        300, 70));
    settle();
    // Both recruitment dialogs are open at the same time as the held war request.
    EXPECT_EQ(dialogs->openNames(),
              (std::vector<std::string>{"warRequest", "officerRecruitment", "officerRecruitment"}));
    // Each recruitment dialog takes its own pause under the same reason, so there are two.
    EXPECT_EQ(pauses("officer_recruited"), 2);
    ASSERT_TRUE(dialogs->lastRecruitment);
    // lastRecruitment reflects the dialog opened last, the auto-recruit one with cost 300.
    EXPECT_TRUE(dialogs->lastRecruitment->isAutoRecruit);
    EXPECT_EQ(dialogs->lastRecruitment->cost, 300);
    dialogs->resolve("officerRecruitment");
    settle();
    // Closing one recruitment dialog releases only its own pause and leaves one behind.
    EXPECT_EQ(pauses("officer_recruited"), 1);
}

// Needs at least two cities. Both are changed in the state, but the markers should follow only the
// ids listed in the event.
TEST_F(MainMapEventsTest, ADailyUpdateRefreshesExactlyTheChangedCitiesMarkers) {
    open();
    auto world = page->mapGame()->cityMapWorld();
    auto it = state->cityStates.begin();
    const int changed = it->first;
    const int untouched = std::next(it)->first;
    state->cityStates.insert_or_assign(changed, it->second.copyWith({.troops = 12345}));
    state->cityStates.insert_or_assign(untouched,
                                       state->cityStates.at(untouched).copyWith({.troops = 54321}));
    const int version = page->dailyUpdateVersion();
    // An update with an empty change list still counts as a daily hand-off, but it refreshes no
    // marker.
    bus().fire(AiDailyUpdateEvent({}, true));
    settle();
    EXPECT_EQ(page->dailyUpdateVersion(), version + 1);
    EXPECT_NE(world->cityComponent(changed)->cityState()->troops, 12345) << "no changed city: nothing handled";
    // Listing only the changed city refreshes that one marker, while the untouched city keeps its
    // old troop count.
    bus().fire(AiDailyUpdateEvent({changed}, false));
    settle();
    EXPECT_EQ(world->cityComponent(changed)->cityState()->troops, 12345);
    EXPECT_NE(world->cityComponent(untouched)->cityState()->troops, 54321);
}

}  // namespace
}  // namespace th
