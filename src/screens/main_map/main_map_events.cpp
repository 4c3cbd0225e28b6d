// The game's events on the main map screen: toasts, notifications, recruitment dialogs, the computer's
// daily hand-off, and the serial queue that shows requests and war notices one at a time.
#include <QColor>

#include "models/shown_names.hpp"
#include "app/game_dialogs.hpp"
#include "core/ai_daily_relay.hpp"
#include "core/battle_march_controller.hpp"
#include "core/game_controller.hpp"
#include "events/officer_events.hpp"
#include "events/service_registry.hpp"
#include "game/city_map_game.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "models/game_notification.hpp"
#include "models/game_state.hpp"
#include "screens/main_map/main_map_page.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/ai/hosted_dialog_utils.hpp"
#include "services/game_notification_service.hpp"
#include "services/game_time_service.hpp"
#include "utils/app_logger.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

namespace {

// True in either hosted player mode or all-AI mode; the diplomacy handlers and peaceRequestJob
// show their result toasts only when it holds.
bool hosted() { return HostedDialogUtils::isHostedPlayerMode() || HostedDialogUtils::isAllAIMode(); }

// QColor::fromRgba reads each constant as ARGB, so the top byte is the opacity of a toast
// background, and it is the same in all four colours.
const QColor kGreen = QColor::fromRgba(0xDD388E3C);
const QColor kRed = QColor::fromRgba(0xDDD32F2F);
const QColor kOrange = QColor::fromRgba(0xDDFF9800);
const QColor kBlueGrey = QColor::fromRgba(0xDD546E7A);

// If no GameNotificationService is registered, the notification is dropped without any message.
void addNotification(GameNotification n) {
    if (auto service = serviceRegistry().find<GameNotificationService>()) service->addNotification(std::move(n));
}

}  // namespace

// Returns an empty string when no faction is selected. The request jobs compare faction names
// against this value.
std::string MainMapPage::playerName() const {
    auto faction = m_gameState->selectedFaction();
    return faction ? faction->name : std::string();
}

// With no event bus registered, nothing is subscribed. Each listen() handle is kept in
// m_subscriptions so that cancelEventSubscriptions can stop them. The QPointer becomes null once
// the page is destroyed.
void MainMapPage::setupEventSubscriptions() {
    auto bus = serviceRegistry().find<GameEventBus>();
    if (!bus) return;
    QPointer<MainMapPage> self(this);
    // Every handler first checks that the screen is still here and not leaving.
    auto live = [self] { return self && !self->m_isDisposed; };
    auto& subs = m_subscriptions;

    // A request that arrives while the page is gone or disposed is still answered with false.
    // Otherwise it is queued so that request and war dialogs appear one at a time.
    subs.push_back(bus->on<PeaceRequestEvent>().listen([self, live](const PeaceRequestEvent& e) {
        if (!live()) {
            if (e.onResponse) e.onResponse(false);
            return;
        }
        // Every field is captured by value because the job runs later, after the event object is
        // gone.
        self->enqueueWarDialog([self, id = e.requesterFactionId, target = e.targetFactionId, rn = e.requesterName,
                                tn = e.targetName, reply = e.onResponse]() -> async::Task<void> {
            // The page can be destroyed while the job waits in the queue, so the check is repeated
            // when the job starts and the requester still gets false.
            if (!self) {
                if (reply) reply(false);
                return async::ready();
            }
            return self->peaceRequestJob(id, target, rn, tn, reply);
        });
    }));
    subs.push_back(bus->on<JointWarRequestEvent>().listen([self, live](const JointWarRequestEvent& e) {
        if (!live()) {
            if (e.onResponse) e.onResponse(false);
            return;
        }
        // Same pattern as the peace request: the fields are copied, and the requester gets false
        // if the page has vanished by the time the job runs.
        self->enqueueWarDialog([self, rn = e.requesterName, tn = e.targetName, en = e.enemyName,
                                reply = e.onResponse]() -> async::Task<void> {
            if (!self) {
                if (reply) reply(false);
                return async::ready();
            }
            return self->jointWarRequestJob(rn, tn, en, reply);
        });
    }));
    subs.push_back(bus->on<WarRequestEvent>().listen([self, live](const WarRequestEvent& e) {
        if (!live()) {
            if (e.onResponse) e.onResponse(false);
            return;
        }
        // Same pattern again, this time for a war request aimed at the player's faction.
        self->enqueueWarDialog([self, id = e.targetFactionId, name = e.targetFactionName,
                                reply = e.onResponse]() -> async::Task<void> {
            if (!self) {
                if (reply) reply(false);
                return async::ready();
            }
            return self->warRequestJob(id, name, reply);
        });
    }));
    // A war notice has no reply callback, so a dead page simply ignores it. The whole event is
    // copied into the queued job.
    subs.push_back(bus->on<WarNotificationEvent>().listen([self, live](const WarNotificationEvent& e) {
        if (!live()) return;
        self->enqueueWarDialog([self, e]() -> async::Task<void> {
            if (!self) return async::ready();
            return self->warNotificationJob(e);
        });
    }));
    subs.push_back(bus->on<OfficerRecruitedEvent>().listen([self, live](const OfficerRecruitedEvent& e) {
        if (!live()) return;
        // Recruitment dialogs are detached rather than queued, so they can appear alongside a
        // queued war dialog. This record keeps the event's own date.
        OfficerRecruitmentEvent record{.officerId = e.officerId, .officerName = e.officerName,
                                       .factionId = e.factionId, .factionName = e.factionName, .date = e.date,
                                       .officer = e.officer, .isReturn = e.isReturn};
        async::detach(self->showRecruitment(std::move(record)));
    }));
    subs.push_back(bus->on<PlayerAutoRecruitedEvent>().listen([self, live](const PlayerAutoRecruitedEvent& e) {
        if (!live()) return;
        // This event carries no date. It uses the clock's current date, or a default GameDate when
        // no time service is registered.
        GameDate date{};
        if (auto clock = serviceRegistry().find<GameTimeService>()) date = clock->currentDate();
        OfficerRecruitmentEvent record{.officerId = e.officerId, .officerName = e.officerName,
                                       .factionId = e.factionId, .factionName = e.factionName, .date = date,
                                       .officer = e.officer, .isReturn = false, .isAutoRecruit = true,
                                       .cost = e.cost, .loyalty = e.loyalty};
        async::detach(self->showRecruitment(std::move(record)));
    }));
    subs.push_back(bus->on<OtherFactionOfficerRecruitedEvent>().listen(
        [self, live](const OtherFactionOfficerRecruitedEvent& e) {
            if (!live()) return;
            // Recruitment by other factions produces only a toast. The isReturn flag picks both
            // the text and the icon.
            const auto& text = e.isReturn ? t().mainMap.officerReturned : t().mainMap.officerJoined;
            const GameState& gs = *self->m_gameState;
            self->toast(fillText(text, {{"officer", shownName(gs, e.officerName)}, {"faction", shownName(gs, e.factionName)}}),
                        {.icon = e.isReturn ? "keyboard_return" : "person_add"});
        }));
    subs.push_back(bus->on<CapitalRelocatedEvent>().listen([self, live](const CapitalRelocatedEvent& e) {
        if (!live()) return;
        // Only the reason "capital_lost" selects the capital-lost label; any other reason string
        // gets the strategic-move label.
        const std::string label(e.reason == "capital_lost" ? t().mainMap.capitalLostLabel
                                                           : t().mainMap.strategicMoveLabel);
        // English uses ": " and every other locale uses the full-width colon. For example: "A" + "
        // " + label + ": " + "X → Y".
        const std::string colon = LocaleSettings::currentLocale() == AppLocale::en ? ": " : "：";
        // Without an old capital the message names only the new one.
        const GameState& gs = *self->m_gameState;
        const std::string move = e.oldCapital.empty() ? shownName(gs, e.newCapital)
                                                      : shownName(gs, e.oldCapital) + " → " + shownName(gs, e.newCapital);
        self->toast(shownName(gs, e.factionName) + " " + label + colon + move, {.icon = "flag", .durationMs = 2500});
    }));
    subs.push_back(bus->on<PeaceRejectedEvent>().listen([self, live](const PeaceRejectedEvent& e) {
        if (!live()) return;
        // A toast appears only when the player requested or rejected the peace, and only in hosted
        // mode. It names the other party: the requester if the player rejected, otherwise the
        // rejecting faction.
        const int player = self->m_gameState->selectedFactionId;
        const bool playerSide = e.requesterFactionId == player || e.rejectingFactionId == player;
        if (!playerSide || !hosted()) return;
        const std::string other = e.rejectingFactionId == player ? e.requesterName : e.rejectingFactionName;
        self->toast(fillText(t().mainMap.peaceRefused, {{"faction", shownName(*self->m_gameState, other)}}),
                    {.icon = "do_not_disturb", .durationMs = 2500});
    }));
    subs.push_back(bus->on<PeaceDeclaredEvent>().listen([self, live](const PeaceDeclaredEvent& e) {
        if (!live()) return;
        const int player = self->m_gameState->selectedFactionId;
        const GameState& gs = *self->m_gameState;
        // Peace between two other factions becomes a notification. Peace involving the player
        // becomes a toast, but only in hosted mode; otherwise it shows nothing here.
        if (e.factionAId != player && e.factionBId != player) {
            addNotification(GameNotification::peaceTreaty(
                {.faction1Id = e.factionAId, .faction1Name = shownName(gs, e.factionAName), .faction2Id = e.factionBId,
                 .faction2Name = shownName(gs, e.factionBName)}));
        } else if (hosted()) {
            const std::string other = e.factionAId == player ? e.factionBName : e.factionAName;
            self->toast(fillText(t().mainMap.ceasefireReached, {{"faction", shownName(gs, other)}}),
                        {.icon = "handshake", .durationMs = 2500});
        }
    }));
    subs.push_back(bus->on<WarDeclaredEvent>().listen([self, live](const WarDeclaredEvent& e) {
        if (!live()) return;
        const int player = self->m_gameState->selectedFactionId;
        // Wars in which the player declares or is targeted produce nothing in this handler.
        if (e.declaringFactionId == player || e.targetFactionId == player) return;
        const GameState& gs = *self->m_gameState;
        addNotification(GameNotification::declareWar(
            {.declarerFactionId = e.declaringFactionId, .declarerFactionName = shownName(gs, e.declaringFactionName),
             .targetFactionId = e.targetFactionId, .targetFactionName = shownName(gs, e.targetFactionName)}));
    }));
    subs.push_back(bus->on<FactionDestroyedEvent>().listen([self, live](const FactionDestroyedEvent& e) {
        // The player's own destruction is skipped here.
        if (!live() || e.factionId == self->m_gameState->selectedFactionId) return;
        const GameState& gs = *self->m_gameState;
        addNotification(GameNotification::factionDestroyed(
            {.destroyedFactionId = e.factionId, .destroyedFactionName = shownName(gs, e.factionName),
             .conquerorFactionId = e.conquerorId, .conquerorFactionName = shownName(gs, e.conquerorName),
             .escapedCount = e.escapedCount, .capturedCount = e.capturedCount}));
    }));
    subs.push_back(bus->on<CityCapturedEvent>().listen([self, live](const CityCapturedEvent& e) {
        if (!live()) return;
        // The version is bumped and the mini map refreshed for every capture, including ones the
        // player is not part of.
        ++self->m_cityChangeVersion;
        self->refreshMiniMap();
        const int player = self->m_gameState->selectedFactionId;
        const GameState& gs = *self->m_gameState;
        const auto city = gs.cities.find(e.cityIdx);
        // The city's display name from the game state is preferred; the event's name is the
        // fallback when the index is not in gs.cities.
        const std::string cityName = city != gs.cities.end() ? city->second.displayName() : shownName(gs, e.cityName);
        const std::string owner = shownName(gs, e.newOwnerName);
        // Captures between other factions become notifications. If the player gains or loses the
        // city, the same green toast is shown in both cases.
        if (e.oldOwnerId != player && e.newOwnerId != player) {
            addNotification(GameNotification::cityConquered({.cityIdx = e.cityIdx, .cityName = cityName,
                                                             .conquerorFactionId = e.newOwnerId,
                                                             .conquerorFactionName = owner}));
        } else {
            self->toast(fillText(t().mainMap.cityConqueredText, {{"newOwner", owner}, {"city", cityName}}),
                        {.icon = "flag", .backgroundColor = kGreen});
        }
    }));
    subs.push_back(bus->on<OfficerCapturedEvent>().listen([self, live](const OfficerCapturedEvent& e) {
        if (!live()) return;
        const int player = self->m_gameState->selectedFactionId;
        // Only captures of the player's officers, or by the player, are shown. An unknown captor
        // id shows the missingFaction text.
        if (e.factionId != player && e.captorFactionId != player) return;
        const auto captor = self->m_gameState->factions.find(e.captorFactionId);
        const std::string captorName =
            captor != self->m_gameState->factions.end() ? captor->second.displayName() : std::string(t().mainMap.missingFaction);
        self->toast(fillText(t().mainMap.officerCaptured,
                             {{"officer", shownName(*self->m_gameState, e.officerName)}, {"captor", captorName}}),
                    {.icon = "report", .backgroundColor = kRed});
    }));
    subs.push_back(bus->on<PlayerMessageEvent>().listen([self, live](const PlayerMessageEvent& e) {
        if (!live()) return;
        // A message type the switch does not list keeps the default-constructed options.
        QuickMessageOptions o;
        switch (e.type) {
            case MessageType::info: o = {.icon = "info", .backgroundColor = kBlueGrey}; break;
            case MessageType::warning: o = {.icon = "warning_amber", .backgroundColor = kOrange}; break;
            case MessageType::success: o = {.icon = "check_circle", .backgroundColor = kGreen}; break;
            case MessageType::error: o = {.icon = "error", .backgroundColor = kRed}; break;
        }
        self->toast(e.message, o);
    }));
    subs.push_back(bus->on<AiDailyUpdateEvent>().listen([self, live](const AiDailyUpdateEvent& e) {
        if (live()) self->handleDailyUpdate(e);
    }));
}

// The list is moved out before cancelling, and clear() leaves the member in a known empty state,
// because a moved-from vector is only valid, not guaranteed empty.
void MainMapPage::cancelEventSubscriptions() {
    auto subs = std::move(m_subscriptions);
    m_subscriptions.clear();
    for (auto& s : subs) s.cancel();
}

void MainMapPage::handleDailyUpdate(const AiDailyUpdateEvent& event) {
    // The version bump comes first, and the faction detail is refreshed before the side panel is
    // synced. The relay receives a null world when there is no map game. Its callback reaches
    // processAIMarchRequests, which checks m_isDisposed itself.
    ++m_dailyUpdateVersion;
    refreshFactionDetail();
    // An open side panel follows the day (the date chip may have let the game run under it).
    if (m_activeSidePanel != SidePanel::none) syncSidePanel();
    MarchMapWorld* world = m_mapGame ? m_mapGame->cityMapWorld().get() : nullptr;
    relayAiDailyUpdate(event, *m_gameState, world, [this] { processAIMarchRequests(); });
}

void MainMapPage::processAIMarchRequests() {
    if (m_isDisposed) return;
    auto bmc = battleMarchController();
    // Without a battle march controller this only logs a warning and returns without processing
    // anything.
    if (!bmc) {
        logger().w("游戏控制器未注册，电脑的行军请求保留在队列中");
        return;
    }
    auto run = bmc->processAIMarchRequests();
    // The task is not awaited. Capturing run in its own onDone lets a failure be logged after it
    // finishes.
    run.onDone([run] {
        if (run.hasError()) logger().e("处理电脑行军请求失败", run.error());
    });
}

// m_dialogQueue runs the jobs in order, one at a time, which is what keeps the war dialogs from
// overlapping.
void MainMapPage::enqueueWarDialog(WarDialogQueue::Job job) { m_dialogQueue.enqueue(std::move(job)); }

async::Task<void> MainMapPage::warNotificationJob(WarNotificationEvent event) {
    if (m_isDisposed) co_return;
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) co_return;
    QPointer<MainMapPage> self(this);
    // This pause is released only through onClose, which goes straight to the time service rather
    // than through removePause.
    addPause("war_notification");
    // Both the button and the time-out call the close callback: it releases one count.
    auto released = std::make_shared<bool>(false);
    // The shared flag makes the release happen once, even if the button and the time-out both call
    // onClose.
    auto onClose = [released] {
        if (*released) return;
        *released = true;
        if (auto clock = serviceRegistry().find<GameTimeService>()) clock->removePauseReason("war_notification");
    };
    auto shown = dialogs->showWarNotification(dialogContext(), event.factionAName, event.factionBName,
                                              event.kind == "declaration", onClose, playerName());
    co_await shown;
}

async::Task<void> MainMapPage::warRequestJob(int factionId, std::string factionName, std::function<void(bool)> reply) {
    auto* dialogs = GameDialogs::instance();
    if (m_isDisposed || !dialogs) {
        if (reply) reply(false);
        co_return;
    }
    QPointer<MainMapPage> self(this);
    // If the war targets the player's own faction, the dialog shows the "you" text instead of the
    // faction name.
    const std::string shown = factionName == playerName() ? std::string(t().mainMap.you) : factionName;
    addPause("war_request");
    // When the dialog times out, the AI decides for the player. The answer is false if no
    // FactionAIManager is registered.
    auto timeoutAnswer = [factionId] {
        auto ai = serviceRegistry().find<FactionAIManager>();
        return ai ? ai->decideWarRequestForPlayer(factionId) : false;
    };
    std::optional<bool> answer;
    // On an exception the pause is removed and the requester is told false before the exception is
    // rethrown, so neither the pause nor the reply is left hanging.
    try {
        auto ask = dialogs->showWarRequest(dialogContext(), shown, timeoutAnswer);
        answer = co_await ask;
    } catch (...) {
        removePause("war_request");
        if (reply) reply(false);
        throw;
    }
    removePause("war_request");
    // An empty answer counts as a refusal.
    if (reply) reply(answer.value_or(false));
}

async::Task<void> MainMapPage::peaceRequestJob(int requesterId, int targetId, std::string requesterName,
                                               std::string targetName, std::function<void(bool)> reply) {
    auto* dialogs = GameDialogs::instance();
    if (m_isDisposed || !dialogs) {
        if (reply) reply(false);
        co_return;
    }
    QPointer<MainMapPage> self(this);
    const std::string player = playerName();
    // The player's role is found by comparing names; if no faction is selected, playerName is
    // empty.
    const bool playerProposes = requesterName == player;
    auto shown = [gs = m_gameState, player](const std::string& name) {
        return name == player ? std::string(t().mainMap.you) : shownName(*gs, name);
    };
    // first and second are fixed when the dialog opens, while the prompt below recomputes the
    // names through shown and the current texts.
    const std::string first = playerProposes ? std::string(t().mainMap.you) : requesterName;
    const std::string second = targetName == player ? std::string(t().mainMap.you) : targetName;
    // Made again when the language changes while the request is open.
    LiveText prompt = [shown, playerProposes, requesterName, targetName] {
        return playerProposes ? fillText(t().mainMap.proposeCeasefire, {{"second", shown(targetName)}})
                              : fillText(t().mainMap.proposesACeasefire,
                                         {{"first", shown(requesterName)}, {"second", shown(targetName)}});
    };
    addPause("peace_request");
    // The AI answers on the player's behalf when the dialog times out, and the answer is false
    // without an AI manager.
    auto timeoutAnswer = [requesterId, targetId] {
        auto ai = serviceRegistry().find<FactionAIManager>();
        return ai ? ai->answerPeaceRequestForPlayer(requesterId, targetId) : false;
    };
    std::optional<bool> answer;
    try {
        auto ask = dialogs->showPeaceRequest(dialogContext(), first, second, timeoutAnswer, prompt);
        answer = co_await ask;
    } catch (...) {
        removePause("peace_request");
        if (reply) reply(false);
        throw;
    }
    removePause("peace_request");
    if (reply) reply(answer.value_or(false));
    // Result toasts appear only in hosted mode, with an answer, and while the page still exists. A
    // request from another faction gets an accepted or rejected toast. A player request gets a
    // "sent" toast only if accepted, and nothing if refused.
    if (!hosted() || !answer || !self) co_return;
    // This check compares ids, unlike playerProposes above, which compared names.
    const bool fromPlayer = self->m_gameState->selectedFactionId == requesterId;
    if (!fromPlayer) {
        self->toast(fillText(*answer ? t().mainMap.peaceRequestAccepted : t().mainMap.peaceRequestRejected,
                             {{"faction", shownName(*self->m_gameState, requesterName)}}),
                    {.icon = *answer ? "handshake" : "do_not_disturb", .durationMs = 2000});
    } else if (*answer) {
        self->toast(fillText(t().mainMap.peaceRequestSent, {{"faction", shownName(*self->m_gameState, targetName)}}),
                    {.icon = "send", .durationMs = 2000});
    }
}

async::Task<void> MainMapPage::jointWarRequestJob(std::string requesterName, std::string targetName,
                                                  std::string enemyName, std::function<void(bool)> reply) {
    auto* dialogs = GameDialogs::instance();
    const std::string player = playerName();
    // The two flags never both hold, and an empty player name matches neither. If the player is
    // neither requester nor target, the requester gets false and no dialog opens.
    const bool playerAsks = !player.empty() && requesterName == player;
    const bool playerAsked = !playerAsks && !player.empty() && targetName == player;
    if (m_isDisposed || !dialogs || (!playerAsks && !playerAsked)) {
        if (reply) reply(false);
        co_return;
    }
    // Made again when the language changes while the request is open.
    auto gs = m_gameState;
    LiveText message = [gs, playerAsked, requesterName, targetName, enemyName] {
        const auto& tx = t().diplomacy.jointWar;
        const std::string enemy = shownName(*gs, enemyName);
        return playerAsked
                   ? fillText(tx.asksYourAid, {{"requesting", shownName(*gs, requesterName)}, {"enemy", enemy}})
                   : fillText(tx.askForAid, {{"requested", shownName(*gs, targetName)}, {"enemy", enemy}});
    };
    LiveText consequence = [gs, playerAsked, targetName, enemyName] {
        const auto& tx = t().diplomacy.jointWar;
        const std::string enemy = shownName(*gs, enemyName);
        return playerAsked
                   ? fillText(tx.youWillDeclareWar, {{"enemy", enemy}})
                   : fillText(tx.theyWillDeclareWar, {{"requested", shownName(*gs, targetName)}, {"enemy", enemy}});
    };
    // The button reads as "agree" when the player is being asked, and as "request" when the player
    // is the one asking.
    LiveText agreeLabel = [playerAsked] {
        const auto& tx = t().diplomacy.jointWar;
        return std::string(playerAsked ? tx.agreeButton : tx.requestButton);
    };
    // As in the other requests, an exception removes the pause and replies false before it is
    // rethrown.
    addPause("joint_war_request");
    std::optional<bool> answer;
    try {
        auto ask = dialogs->showJointWarRequest(dialogContext(), message, consequence, agreeLabel);
        answer = co_await ask;
    } catch (...) {
        removePause("joint_war_request");
        if (reply) reply(false);
        throw;
    }
    removePause("joint_war_request");
    if (reply) reply(answer.value_or(false));
}

async::Task<void> MainMapPage::showRecruitment(OfficerRecruitmentEvent record) {
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) co_return;
    // A std::exception from the dialog is logged and swallowed so the pause is still removed;
    // other exception types are not caught here.
    addPause("officer_recruited");
    try {
        auto shown = dialogs->showOfficerRecruitment(dialogContext(), record);
        co_await shown;
    } catch (const std::exception& e) {
        logger().e("武将登用对话框失败", e);
    }
    removePause("officer_recruited");
}

}  // namespace th
