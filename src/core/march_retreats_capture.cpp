// Capture or escape of a beaten officer who cannot get away.
#include <algorithm>

#include "core/battle_march_controller.hpp"
#include "core/march_controller_state.hpp"
#include "core/march_retreats.hpp"
#include "events/game_event_bus.hpp"
#include "i18n/locale_text.hpp"
#include "models/game_state.hpp"
#include "services/game_time_service.hpp"
#include "services/officer_evaluation_service.hpp"
#include "services/officer_recruitment_manager.hpp"
#include "utils/app_logger.hpp"

namespace th {

void MarchRetreats::handleCapturedOrEscapedAfterFieldBattle(const Officer& officer, const OfficerState& officerState,
                                                            std::optional<int> captorFactionId) {
    if (!officerState.factionId) return;
    GameState& state = *m_shared.gameState;
    const int formerFactionId = *officerState.factionId;
    const auto former = state.factions.find(formerFactionId);
    const bool hasFormer = former != state.factions.end();
    const bool isLord = hasFormer && former->second.name.find(officer.name) != std::string::npos;
    const double escapeChance = OfficerEvaluationService::calculateEscapeRate(officer, isLord);
    const int today = m_shared.timeService->getCurrentDay();

    auto leaveFormerFaction = [&] {
        auto it = state.factions.find(formerFactionId);
        if (it == state.factions.end()) return;
        state.updateFaction(it->second.copyWith({.officerCount = std::clamp(it->second.officerCount - 1, 0, 999)}));
    };

    // Without a captor nobody can take him, and no draw is made.
    if (captorFactionId && m_shared.random.nextDouble() >= escapeChance) {
        const int captor = *captorFactionId;
        state.updateOfficerState(officerState.capturedBy({
            .captorFactionId = captor,
            .formerFactionId = formerFactionId,
            // Only the fall of his faction records its name: his escape then follows his history past it.
            .formerFactionName = std::nullopt,
            .day = today,
            .loyalty = std::nullopt,  // a prisoner of war keeps his loyalty
            .route = OfficerState::NoRoute::none,
        }));
        leaveFormerFaction();
        if (auto it = state.factions.find(captor); it != state.factions.end())
            state.updateFaction(it->second.copyWith({.officerCount = it->second.officerCount + 1}));
        logger().i("武将被俘: " + officer.name + " 被势力 " + std::to_string(captor) + " 俘虏");
        m_shared.notifyIfPlayer(formerFactionId, officer.name + " 被俘虏", MessageType::error);
        if (m_shared.eventBus)
            m_shared.eventBus->fire(OfficerCapturedEvent(officer.id, officer.name, formerFactionId, captor));
        return;
    }

    // The name is stored with his return, in the fixed simplified-Chinese form the rules write.
    const std::string formerName = hasFormer ? former->second.name : std::string(unknownFactionName(AppLocale::zhCn));
    m_shared.officerArrivals->scheduleEscapedOfficerReturn(officer, formerFactionId, formerName, today);
    leaveFormerFaction();
    logger().i("武将战败逃脱: " + officer.name);
    m_shared.notifyIfPlayer(formerFactionId, officer.name + " 战败后成功逃脱，将在1个月内回归", MessageType::warning);
}

}  // namespace th
