// The countdown badge counts only while the computer plays the player's faction (or every faction).
#include <gtest/gtest.h>

#include "app/support/widget_app.hpp"
#include "events/service_registry.hpp"
#include "models/faction.hpp"
#include "models/game_state.hpp"
#include "widgets/countdown_badge.hpp"

using namespace th;

namespace {

class CountdownBadgeTest : public ::testing::Test {
protected:
    void TearDown() override { serviceRegistry().unregister<GameState>(); }
    void registerState(bool playerAI) {
        GameState::Fields fields;
        fields.selectedFactionId = 1;
        // A faction holding a city under the player's hand keeps the all-AI mode off.
        Faction player;
        player.id = 1;
        player.cityCount = 1;
        fields.factions.insert({1, player});
        if (playerAI) fields.factionAIEnabled[1] = true;
        auto state = std::make_shared<GameState>(std::move(fields));
        serviceRegistry().registerSingleton(state);
    }
    test::WindowHarness h;
};

TEST_F(CountdownBadgeTest, OutsideTheHostedModesItShowsNothing) {
    CountdownBadge noGame(5, Qt::red);
    EXPECT_EQ(noGame.text(), "");
    EXPECT_EQ(noGame.sizeHint(), QSize(0, 0));
    registerState(false);
    CountdownBadge manual(5, Qt::red);
    h.advance(3000);
    EXPECT_EQ(manual.remaining(), 5);
    EXPECT_EQ(manual.text(), "");
}

TEST_F(CountdownBadgeTest, AllAIModeCountsToo) {
    GameState::Fields fields;
    fields.selectedFactionId = 1;  // no faction holds a city: every faction with cities is computer-played
    serviceRegistry().registerSingleton(std::make_shared<GameState>(std::move(fields)));
    CountdownBadge badge(5, Qt::red);
    h.advance(1000);
    EXPECT_EQ(badge.text(), "4s");
}

TEST_F(CountdownBadgeTest, CountsDownOnceASecondAndStopsAtZero) {
    registerState(true);
    CountdownBadge badge(5, QColor::fromRgba(0xFFEF6B6B));
    badge.resize(badge.sizeHint());
    EXPECT_EQ(badge.text(), "5s");
    EXPECT_GT(badge.sizeHint().width(), 0);
    std::vector<QString> seen;
    for (int i = 0; i < 7; ++i) {
        h.advance(1000);
        seen.push_back(badge.text());
    }
    EXPECT_EQ(seen, (std::vector<QString>{"4s", "3s", "2s", "1s", "0s", "0s", "0s"}));
    test::saveScreenshot(&badge, "countdown_badge_zero");
}

}  // namespace
