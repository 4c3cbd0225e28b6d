// The computer's questions to the player on a real window, answered by the real diplomacy planner's
// events: yes, no and not at all, with the player at the keyboard and with the computer playing his
// faction (5 s in virtual time); the wars and relations that follow. Also the hostable dialog itself.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/navigator.hpp"
#include "app/support/widget_app.hpp"
#include "events/game_events.hpp"
#include "i18n/translations.hpp"
#include "services/ai/ai_test_world.hpp"
#include "services/ai/diplomacy_ai.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "widgets/countdown_badge.hpp"
#include "widgets/dialogs/hostable_dialog.hpp"
#include "widgets/dialogs/request_dialogs.hpp"

using namespace th;
using test::AiWorld;
using test::balancedRow;
using test::normalRow;

namespace {

/// Player 1 and 2 with a city each and a road; the computer playing 1 would declare war on 2.
AiWorld warWorld(bool hosted) {
    AiWorld w;
    // The relation starts at 0, so the -100 checked after a yes comes from the war itself.
    w.faction(1).faction(2).city(0, 1).city(1, 2).road(0, {1}).relation(1, 2, 0).player(1, hosted);
    return w;
}

/// Player 1 (three cities) at war since day 0 with faction 2, which wants peace.
AiWorld peaceWorld(bool hosted) {
    AiWorld w;
    w.faction(1, 5000).faction(2, 400).city(0, 1).city(1, 1).city(2, 1).city(3, 2).road(0, {3});
    w.relation(1, 2, -100, true, 0).player(1, hosted);
    return w;
}

// Yes and no press the dialog's buttons; none presses nothing and leaves time to pass.
enum class Answer { yes, no, none };

class RequestDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new QWidget;
        nav = h.openNavigator(page);
    }
    void TearDown() override {
        // Listeners and the planner's scope are cancelled before the game is unregistered, so no
        // pending planner task or dialog listener outlives the test.
        for (auto& s : subscriptions) s.cancel();
        scope->cancel();
        serviceRegistry().unregister<GameState>();
    }

    /// The game of `world`, registered, with the planner and the manager that answers for the player.
    void start(AiWorld world) {
        // Called again for every case, each time replacing the registered game, the planner and
        // the manager; the fixed random seeds make the computer's decisions repeat from run to
        // run.
        state = world.build();
        serviceRegistry().registerSingleton<GameState>(state);
        ai = std::make_unique<DiplomacyAI>(AIPlannerContext{state, scope, bus.bus, nullptr}, AILogger::instance(),
                                           RandomSource(3));
        manager = std::make_shared<FactionAIManager>(state, nullptr, nullptr,
                                                     FactionAIManagerOptions{.random = RandomSource(5)});
    }

    /// Answers the planner's questions through the dialogs, as the map screen does: no answer is a no.
    void answerThroughDialogs() {
        // Each request the planner publishes starts a detached task that opens the matching dialog
        // and passes the answer back.
        subscriptions.push_back(bus.bus->on<WarRequestEvent>().listen([this](const WarRequestEvent& e) {
            async::detach(askWar(e));
        }));
        subscriptions.push_back(bus.bus->on<PeaceRequestEvent>().listen([this](const PeaceRequestEvent& e) {
            async::detach(askPeace(e));
        }));
    }
    async::Task<void> askWar(WarRequestEvent e) {
        const int target = e.targetFactionId;
        // The resolver runs only when a hosted dialog's countdown expires; it counts its calls and
        // keeps the manager's decision so the test can check the game against what the computer
        // chose.
        auto pending = request_dialogs::showWarRequest(page, e.targetFactionName, [this, target] {
            ++resolverCalls;
            resolved = manager->decideWarRequestForPlayer(target);
            return *resolved;
        });
        const std::optional<bool> answer = co_await pending;
        // A dialog closed without an answer gives nullopt, which is passed on as a no.
        e.onResponse(answer.value_or(false));
    }
    async::Task<void> askPeace(PeaceRequestEvent e) {
        const std::string player = state->factions.at(state->selectedFactionId).name;
        const std::string first = request_dialogs::nameOrPronoun(e.requesterName, player);
        const std::string second = request_dialogs::nameOrPronoun(e.targetName, player);
        const auto& tx = t().diplomacy;
        // When the requester is the player, shown as the pronoun, the question form is used;
        // otherwise the report form. In the peace test the requester is 势力2 and the target is the
        // player, so the report form gives "势力2向你提出停战请求".
        const std::string prompt = first == request_dialogs::playerPronoun()
                                       ? fillText(tx.questionForm, {{"second", second}})
                                       : fillText(tx.peaceRequest.reportForm, {{"first", first}, {"second", second}});
        const int requester = e.requesterFactionId;
        auto pending = request_dialogs::showPeaceRequest(page, first, second, [this, requester] {
            ++resolverCalls;
            resolved = manager->decidePeaceRequestForPlayer(requester);
            return *resolved;
        }, prompt);
        const std::optional<bool> answer = co_await pending;
        e.onResponse(answer.value_or(false));
    }

    QWidget* top() { return nav->topContent(); }
    template <class T = QPushButton>
    T* child(const QString& name) {
        return top() ? top()->findChild<T*>(name) : nullptr;
    }
    void click(const QString& name) {
        auto* b = child(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        h.advance(300);
    }
    void tapOutside() {
        QTest::mouseClick(top()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        h.advance(300);
    }
    /// Gives `answer` to the open request whose buttons start with `name`; a none waits a minute first.
    void give(Answer answer, const QString& name) {
        // The buttons are found by appending Confirm or Reject to the prefix; a none lets a full
        // minute pass with no click.
        if (answer == Answer::yes) click(name + "Confirm");
        if (answer == Answer::no) click(name + "Reject");
        if (answer == Answer::none) h.advance(60'000);
    }

    test::WindowHarness h;
    test::RequestRecorder<WarRequestEvent, PeaceRequestEvent> bus;
    std::vector<EventSubscription> subscriptions;
    std::shared_ptr<async::Scope> scope = std::make_shared<async::Scope>();
    std::shared_ptr<GameState> state;
    std::unique_ptr<DiplomacyAI> ai;
    std::shared_ptr<FactionAIManager> manager;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
    int resolverCalls = 0;
    std::optional<bool> resolved;
};

struct RequestCase {
    const char* name;
    bool hosted;
    Answer answer;
};

// Each answer with the player at the keyboard and with the computer playing his faction.
const std::vector<RequestCase> kRequestCases = {
    {"human yes", false, Answer::yes},   {"human no", false, Answer::no},   {"human silent", false, Answer::none},
    {"hosted yes", true, Answer::yes},   {"hosted no", true, Answer::no},   {"hosted silent", true, Answer::none},
};

TEST_F(RequestDialogsTest, WarRequestAnsweredYesNoOrNotAtAll) {
    for (const auto& c : kRequestCases) {
        SCOPED_TRACE(c.name);
        start(warWorld(c.hosted));
        answerThroughDialogs();
        resolverCalls = 0;
        resolved.reset();
        // The planner's step stays pending until the dialog's answer reaches it and is checked as
        // done at the end.
        async::Task<void> step = ai->considerDeclareWar(state->factions.at(1), normalRow(), balancedRow(), 40);
        h.advance(300);
        ASSERT_EQ(nav->depth(), 2) << "the war request is open";
        EXPECT_EQ(child<QLabel>("warRequestSecond")->text(), QString::fromUtf8("势力2"));
        EXPECT_EQ(child<QLabel>("warRequestFirst")->text(), QString::fromUtf8("你"));
        // The countdown badge shows "5s" only when the computer plays the faction, and is empty
        // otherwise.
        EXPECT_EQ(child<CountdownBadge>("countdownBadge")->text(), c.hosted ? QString("5s") : QString());
        tapOutside();
        ASSERT_EQ(nav->depth(), 2) << "a tap outside does nothing";

        give(c.answer, "warRequest");
        // With the player at the keyboard, a minute of silence leaves the dialog open and
        // unresolved; popping it closes it with no answer, and the war stays off.
        if (c.answer == Answer::none && !c.hosted) {
            EXPECT_EQ(nav->depth(), 2) << "with the player at the keyboard it waits for him";
            EXPECT_EQ(resolverCalls, 0);
            EXPECT_FALSE(state->isAtWar(1, 2));
            nav->popUntilFirst();  // the player leaves: no answer, which counts as no
            h.advance(300);
        }
        // Twenty more seconds let the expiry or the planner's response run to its end.
        h.advance(20'000);
        EXPECT_EQ(nav->depth(), 1);
        EXPECT_TRUE(step.isDone());
        bool expectWar = c.answer == Answer::yes;
        // A hosted dialog left silent asks the computer exactly once, and the war follows what the
        // computer decided.
        if (c.answer == Answer::none && c.hosted) {
            EXPECT_EQ(resolverCalls, 1) << "asked once, when the 5 s ran out";
            ASSERT_TRUE(resolved.has_value());
            expectWar = *resolved;
        } else {
            EXPECT_EQ(resolverCalls, 0) << "a button answer never asks the computer";
        }
        EXPECT_EQ(state->isAtWar(1, 2), expectWar);
        if (expectWar) {
            EXPECT_EQ(state->getFactionRelationValue(1, 2), -100);
        }
        for (auto& s : subscriptions) s.cancel();
        subscriptions.clear();
    }
}

TEST_F(RequestDialogsTest, PeaceRequestAnsweredYesNoOrNotAtAll) {
    for (const auto& c : kRequestCases) {
        SCOPED_TRACE(c.name);
        start(peaceWorld(c.hosted));
        answerThroughDialogs();
        resolverCalls = 0;
        resolved.reset();
        async::Task<void> step = ai->considerMakePeace(state->factions.at(2), 200);
        h.advance(300);
        ASSERT_EQ(nav->depth(), 2) << "the peace request is open";
        EXPECT_EQ(child<QLabel>("peaceRequestPrompt")->text(), QString::fromUtf8("势力2向你提出停战请求"))
            << "offered to the player: the report form, the player as the pronoun";
        EXPECT_EQ(child<CountdownBadge>("countdownBadge")->text(), c.hosted ? QString("5s") : QString());
        if (c.hosted) {
            // After 2 of its 5 seconds, the badge reads "3s".
            h.advance(2000);
            EXPECT_EQ(child<CountdownBadge>("countdownBadge")->text(), QString("3s"));
        }

        give(c.answer, "peaceRequest");
        if (c.answer == Answer::none && !c.hosted) {
            EXPECT_EQ(nav->depth(), 2) << "with the player at the keyboard it waits for him";
            EXPECT_TRUE(state->isAtWar(1, 2));
            nav->popUntilFirst();
            h.advance(300);
        }
        h.advance(20'000);
        EXPECT_EQ(nav->depth(), 1);
        EXPECT_TRUE(step.isDone());
        bool expectPeace = c.answer == Answer::yes;
        if (c.answer == Answer::none && c.hosted) {
            EXPECT_EQ(resolverCalls, 1);
            ASSERT_TRUE(resolved.has_value());
            expectPeace = *resolved;
        } else {
            EXPECT_EQ(resolverCalls, 0);
        }
        EXPECT_EQ(state->isAtWar(1, 2), !expectPeace);
        // Accepted peace leaves the relation at -10; otherwise it stays at the -100 it began with.
        EXPECT_EQ(state->getFactionRelationValue(1, 2), expectPeace ? -10 : -100);
        for (auto& s : subscriptions) s.cancel();
        subscriptions.clear();
    }
}

TEST_F(RequestDialogsTest, JointWarRequestLeftUnansweredCountsAsNo) {
    for (const auto& c : kRequestCases) {
        SCOPED_TRACE(c.name);
        start(warWorld(c.hosted));
        // Opened directly, with no planner event, to check only the result the dialog itself
        // returns.
        auto answer = request_dialogs::showJointWarRequest(page, "势力2 请求你协助攻打 势力3", "同意后，你将向 势力3 宣战",
                                                           "同意协战");
        h.advance(300);
        ASSERT_EQ(nav->depth(), 2);
        EXPECT_EQ(child("jointWarRequestConfirm")->text(), QString::fromUtf8("同意协战"));
        give(c.answer, "jointWarRequest");
        if (c.answer == Answer::none && !c.hosted) {
            EXPECT_FALSE(answer.isDone()) << "with the player at the keyboard it waits for him";
            nav->popUntilFirst();
            h.advance(300);
        }
        ASSERT_TRUE(answer.isDone());
        // Buttons give true or false; a silent hosted dialog gives false, and a silent dialog with
        // the player at the keyboard, closed by popping, gives nullopt.
        const std::optional<bool> expected = c.answer == Answer::yes  ? std::optional<bool>(true)
                                             : c.answer == Answer::no ? std::optional<bool>(false)
                                             : c.hosted               ? std::optional<bool>(false)
                                                                      : std::nullopt;
        EXPECT_EQ(answer.result(), expected);
    }
}

TEST_F(RequestDialogsTest, ExpiryClosesItsOwnDialogUnderAnotherAndRunsTheCallbackAfter) {
    start(warWorld(true));
    std::vector<std::string> order;
    auto* first = new QWidget;
    HostableOptions<int> options;
    // Expires 5000 ms after it opens; at 1000 ms the computer is switched off for faction 1 and
    // another dialog is opened above it.
    options.autoCloseMs = 5000;
    options.resolveTimeoutResult = [&] {
        order.push_back("resolve");
        return 7;
    };
    options.onTimeout = [&] { order.push_back("timeout"); };
    auto answer = showHostableDialog<int>(page, first, options);
    h.advance(1000);
    // A mode change while it is open changes nothing for it.
    state->factionAIEnabled[1] = false;
    auto* above = new QWidget;
    auto aboveDone = nav->showDialog(above);
    // 1000 + 4100 = 5100 ms passes the 5000 ms limit: the resolver runs first and its 7 becomes
    // the result, then the callback runs, and only this dialog's route is closed while the one
    // above stays.
    h.advance(4100);
    ASSERT_TRUE(answer.isDone());
    EXPECT_EQ(answer.result(), std::optional<int>(7));
    EXPECT_EQ(order, (std::vector<std::string>{"resolve", "timeout"}));
    EXPECT_EQ(nav->depth(), 2) << "the dialog above stays open";
    EXPECT_EQ(nav->topContent(), above);

    // Opened now that the mode is off, a timed dialog waits; the closing by other means gives none.
    order.clear();
    // Opened after the switch, this dialog starts no countdown, so it is still waiting after 10 s
    // and gives nullopt when popped.
    auto waiting = showHostableDialog<int>(page, new QWidget, options);
    h.advance(10'000);
    EXPECT_FALSE(waiting.isDone());
    nav->popUntilFirst();
    h.advance(300);
    EXPECT_EQ(waiting.result(), std::nullopt);
    EXPECT_TRUE(order.empty()) << "neither the resolver nor the callback runs without the timer";
}

TEST_F(RequestDialogsTest, PlayersAnswerBeforeTheTimeCancelsTheExpiry) {
    start(warWorld(true));
    int resolves = 0;
    int timeouts = 0;
    auto* content = new QWidget;
    HostableOptions<bool> options;
    options.autoCloseMs = 5000;
    options.resolveTimeoutResult = [&] { return ++resolves > 0; };
    options.onTimeout = [&] { ++timeouts; };
    auto answer = showHostableDialog<bool>(page, content, options);
    // 4900 ms is still inside the 5000 ms limit, so closing the route with false here means that
    // neither the resolver nor the timeout callback runs later.
    h.advance(4900);
    nav->removeRouteOf(content, std::any(false));
    h.advance(10'000);
    EXPECT_EQ(answer.result(), std::optional<bool>(false));
    EXPECT_EQ(resolves, 0);
    EXPECT_EQ(timeouts, 0);
}

}  // namespace
