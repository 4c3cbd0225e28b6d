// Changes of an officer's standing on the fixture pack, with real officer histories: a prisoner taken in the
// field who breaks out after his own faction fell.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/battle_march_controller_pack_fixture.hpp"

using namespace th;
using namespace th::test;

namespace {

constexpr int kToday = 40;

class OfficerTransitionsTest : public PackControllerFixture {
protected:
    void SetUp() override {
        PackControllerFixture::SetUp();
        clock->setCurrentDate(clock->startDate() + std::chrono::days{kToday});
        ASSERT_EQ(clock->getCurrentDay(), kToday);
    }

    /// In the service of `faction` with every field set, leftovers of a captivity and an arrival included.
    OfficerState serving(int officerId, int faction) const {
        Army army;
        army.mainForce = army.vanguard = 1000;
        army.x = 300;  // at 许昌
        army.y = 210;
        return OfficerState{.officerId = officerId,
                            .factionId = faction,
                            .employmentStatus = OfficerEmploymentStatus::employed,
                            .taskStatus = OfficerTaskStatus::onExpedition,
                            .army = army,
                            .cityIdx = 1,
                            .targetCityIdx = 3,
                            .marchPath = std::vector<int>{0, 3},
                            .loyalty = 87,
                            .originalFactionId = 2,
                            .capturedDay = 5,
                            .lastRecruitAttemptDay = 30,
                            .mission = MarchMission::attack,
                            .capturedFromFactionName = "张角",
                            .pendingFactionId = 2,
                            .pendingDateIso = "0190-01-01T00:00:00.000"};
    }
    void breakOut(int officerId) {
        setAbilities(officerId, 95);  // always escapes
        arrivals->onDailyUpdate(kToday + 180);
    }
    void fall(int faction, std::optional<int> conqueror) {
        controller->handleFactionDestruction(state->factions.at(faction), state->officers.at(kCaoCao), conqueror);
        loop.runUntilIdle();
    }
    std::optional<OfficerRecruitmentEvent> lastReturnOf(int officerId) const {
        std::optional<OfficerRecruitmentEvent> found;
        for (const auto& e : arrivals->scheduledEvents())
            if (e.officerId == officerId && e.isReturn) found = e;
        return found;
    }
};

// A prisoner taken in the field whose own faction then falls has no lord to follow out of prison: only the
// fall of his faction gives him its name. He goes free; he does not join the faction that held him.
TEST_F(OfficerTransitionsTest, AFieldPrisonerWhoseFactionFellBreaksOutFreeNotIntoHisCaptorsService) {
    state->updateOfficerState(serving(kXunYu, kYuanShao));
    controller->random() = RandomSource(seedWithFirstDraw(true, 0.4));
    controller->handleCapturedOrEscapedAfterFieldBattle(state->officers.at(kXunYu), state->officerStates.at(kXunYu),
                                                        kCaoCao);
    ASSERT_EQ(state->officerStates.at(kXunYu).employmentStatus, OfficerEmploymentStatus::captured);
    ASSERT_EQ(state->officerStates.at(kXunYu).factionId, kCaoCao);

    fall(kYuanShao, std::nullopt);
    ASSERT_FALSE(state->factions.contains(kYuanShao));
    breakOut(kXunYu);

    const OfficerState s = state->officerStates.at(kXunYu);
    EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::free);
    EXPECT_EQ(s.loyalty, 50);
    EXPECT_EQ(s.factionId, std::nullopt);
    EXPECT_FALSE(lastReturnOf(kXunYu)) << "no arrival at Cao Cao's";
}

}  // namespace
