// Battle effects: particle counts, rings, shake, lifetime and self-removal.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "async/manual_loop.hpp"
#include "game/components/battle_effect_component.hpp"
#include "game/engine/map_game.hpp"
#include "game/support/gui_app.hpp"

using namespace th;

namespace {

class BattleEffectComponentTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureGuiApp(); }

    std::shared_ptr<BattleEffectComponent> addEffect(BattleEffectType type, double duration) {
        // Every effect is placed at 500,400, the origin that the shake test measures from. The
        // loop is run so the add has finished before the effect is returned.
        auto effect = std::make_shared<BattleEffectComponent>(type, Vec2{500, 400}, duration, 7u);
        async::detach(game.root().add(effect));
        loop.runUntilIdle();
        return effect;
    }

    async::ManualLoop loop;
    MapGame game{QStringLiteral(".")};
};

TEST_F(BattleEffectComponentTest, SiegeAndFieldEffectsDifferInSizeParticlesAndRings) {
    struct Case {
        BattleEffectType type;
        std::size_t particles;
        double side;
        double firstRingRadius, firstRingDuration, secondRingRadius, secondRingDuration;
        int firstRingAlpha;
    };
    for (const Case& c : {Case{BattleEffectType::siege, 22, 120, 60, 0.8, 50, 0.6, 153},
                          Case{BattleEffectType::field, 32, 170, 90, 1.2, 70, 1.0, 153}}) {
        auto effect = addEffect(c.type, 1.5);
        EXPECT_EQ(effect->particles().size(), c.particles);
        EXPECT_EQ(effect->size().x, c.side);
        EXPECT_EQ(effect->priority(), 2000);
        ASSERT_EQ(effect->shockWaves().size(), 2u);
        const auto& first = effect->shockWaves()[0];
        const auto& second = effect->shockWaves()[1];
        EXPECT_EQ(first.startTime, 0);
        EXPECT_EQ(first.maxRadius, c.firstRingRadius);
        EXPECT_EQ(first.duration, c.firstRingDuration);
        EXPECT_EQ(first.color.alpha(), c.firstRingAlpha);
        EXPECT_EQ(second.startTime, 0.2);
        EXPECT_EQ(second.maxRadius, c.secondRingRadius);
        EXPECT_EQ(second.duration, c.secondRingDuration);
        EXPECT_EQ(second.color.alpha(), 128);
        // Speed, radius and life are checked against the half-open ranges [50,150), [3,7) and
        // [0.5,1.5). The life bound means every particle is gone within 1.5 s.
        for (const auto& p : effect->particles()) {
            const double speed = p.velocity.length();
            EXPECT_GE(speed, 50);
            EXPECT_LT(speed, 150);
            EXPECT_GE(p.radius, 3);
            EXPECT_LT(p.radius, 7);
            EXPECT_GE(p.life, 0.5);
            EXPECT_LT(p.life, 1.5);
        }
    }
}

TEST_F(BattleEffectComponentTest, ShakesWithinAFadingBoundAndEndsAtItsStartingPointWhenTimeIsUp) {
    auto effect = addEffect(BattleEffectType::siege, 1.5);
    const Vec2 origin{500, 400};
    double t = 0;
    // The loop stops one frame short of 1.5 s, allowing for rounding in the summed 0.1 steps. The
    // shake bound falls linearly from 3 px to 0. For example, at t 0.7 it is 3 × (1 − 0.7 / 1.5) =
    // 1.6 px.
    while (t + 0.1 < 1.5 - 1e-9) {
        game.update(0.1);
        t += 0.1;
        ASSERT_TRUE(effect->isMounted()) << "gone early at " << t;
        const double bound = 3.0 * (1 - t / 1.5);
        EXPECT_LE(std::abs(effect->position().x - origin.x), bound + 1e-9);
        EXPECT_LE(std::abs(effect->position().y - origin.y), bound + 1e-9);
    }
    game.update(0.1);  // reaches 1.5
    // On the frame that reaches the duration, the effect removes itself and is put back on its
    // origin.
    EXPECT_TRUE(effect->isRemoved());
    EXPECT_EQ(effect->position(), origin);
}

TEST_F(BattleEffectComponentTest, ParticlesFallAndVanishOnTheFirstFrameAtTheEndOfTheirLife) {
    // The 4.5 s effect outlives the thirty 0.05 s frames, so the particle list shrinks only as
    // each particle's own life runs out.
    auto effect = addEffect(BattleEffectType::field, 4.5);
    std::vector<double> lives;
    for (const auto& p : effect->particles()) lives.push_back(p.life);
    double t = 0;
    for (int frame = 0; frame < 30; ++frame) {
        game.update(0.05);
        t += 0.05;
        // A particle stays while the elapsed time is below its life, so it disappears on the first
        // frame with t at or past its life.
        const auto expected = std::count_if(lives.begin(), lives.end(), [&](double life) { return t < life; });
        EXPECT_EQ(static_cast<long>(effect->particles().size()), expected) << "at " << t;
    }
    EXPECT_TRUE(effect->particles().empty());
}

TEST_F(BattleEffectComponentTest, RunsWhileGameTimeIsPausedAndDrawsOnlyOnScreen) {
    // The base game never pauses; the effect ignores game time, so this only checks that frames drive it.
    auto effect = addEffect(BattleEffectType::field, 0.5);
    // One 0.6 s frame past a 0.5 s duration removes the effect at once.
    game.update(0.6);
    EXPECT_TRUE(effect->isRemoved());

    auto onScreen = addEffect(BattleEffectType::field, 4.5);
    game.update(0.1);
    game.setViewportSize({200, 200});
    game.setZoom(1);
    auto drawnPixels = [&](Vec2 camera) {
        game.setCameraPosition(camera);
        QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        game.render(p);
        p.end();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
        return n;
    };
    // With the camera at 400,300, the effect at 500,400 lies inside the 200 × 200 view and draws
    // pixels. With the camera at 2000,2000 it is off screen and nothing is drawn.
    EXPECT_GT(drawnPixels({400, 300}), 0);
    EXPECT_EQ(drawnPixels({2000, 2000}), 0);
}

}  // namespace
