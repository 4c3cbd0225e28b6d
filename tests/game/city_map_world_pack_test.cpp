// The map world on the real asset pack: markers stand on their grid points, marches follow the road
// lines of the route finder, continue and restore work, and a frame renders to a picture for review.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "game/components/battle_effect_component.hpp"
#include "game/support/map_world_harness.hpp"
#include "game/support/pack_game.hpp"
#include "models/map_geometry.hpp"
#include "services/path_finding_service.hpp"

using namespace th;
using test::distanceToLine;

namespace {

// Fixture that builds a game from the real asset pack and loads the map world through the harness.
// Each test is skipped, not failed, when the pack is absent or cannot be read, so the suite still
// passes on machines without it.
class CityMapWorldPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::realPackPresent()) GTEST_SKIP() << "the real asset pack is not there yet";
        {
            // The build loop lives in its own block, so the ManualLoop is destroyed as soon as
            // buildRealPackGame returns. Only the shared state outlives it.
            async::ManualLoop buildLoop;
            state = test::buildRealPackGame(buildLoop);
        }
        // A null state means the pack files exist but building the game from them failed.
        if (!state) GTEST_SKIP() << "the real asset pack could not be read";
        h = std::make_unique<test::MapWorldHarness>(state, test::realBundleRoot());
        // Every test needs a fully loaded world. A failed load stops the test here, before any
        // marker is looked up.
        ASSERT_TRUE(h->load());
    }

    /// An officer state of the city's owner standing in that city with an army.
    OfficerState armedIn(int officerId, int cityIdx) {
        // Copies the first officer state as a template so that every field not set below keeps a
        // valid value. This needs at least one officer state in the pack, because begin() is
        // dereferenced unchecked.
        OfficerState s = state->officerStates.begin()->second;
        s.officerId = officerId;
        // The city state is dereferenced without a check, so cityIdx must be a city of the pack.
        // ownedRoadEnds only yields start cities that have a faction.
        s.factionId = state->getCityState(cityIdx)->factionId;
        s.employmentStatus = OfficerEmploymentStatus::employed;
        s.taskStatus = OfficerTaskStatus::standby;
        s.cityIdx = cityIdx;
        // An army is required, because a march by an officer without one is refused. The main
        // force of 1000 is only a non-empty value.
        Army a;
        a.mainForce = 1000;
        s.army = a;
        return s;
    }

    /// Roads of the pack between two owned cities, in file order.
    std::vector<std::pair<int, int>> ownedRoadEnds(std::size_t most) {
        // Walks the road index in its own iteration order. Each key has the form "a-b", with the
        // two city indexes joined by a dash.
        std::vector<std::pair<int, int>> out;
        for (const auto& [key, road] : h->world->roadComponents()) {
            // Splits the key at the first dash. For example, "12-7" gives a = 12 and b = 7; stoi
            // throws if either side is not a number.
            const auto dash = key.find('-');
            const int a = std::stoi(key.substr(0, dash));
            const int b = std::stoi(key.substr(dash + 1));
            const auto sa = state->getCityState(a);
            // Only the start city must be owned by a faction. The end city merely has to exist, so
            // roads into unowned or enemy cities are included.
            if (sa && sa->factionId && state->getCityState(b)) out.emplace_back(a, b);
            if (out.size() == most) break;
        }
        return out;
    }

    // Shared with the harness, which reads and changes the same game state the tests inspect.
    std::shared_ptr<GameState> state;
    std::unique_ptr<test::MapWorldHarness> h;
};

TEST_F(CityMapWorldPackTest, EveryCityMarkerStandsOnItsGridPoint) {
    const auto& markers = h->world->cityComponents();
    // There is exactly one city marker per city of the state, with no extras and none missing.
    ASSERT_EQ(markers.size(), state->cities.size());
    for (const auto& m : markers) {
        const City& c = state->cities.at(m->city().idx);
        // The marker sits on the world point of the city's grid coordinates. The city name is
        // streamed so a failure tells which city is off.
        EXPECT_EQ(m->position(), gridToWorld(c.x, c.y)) << c.nameSimp;
        // Every marker must lie inside the world rectangle from (0, 0) to (9150, 5975).
        EXPECT_GE(m->position().x, 0);
        EXPECT_LE(m->position().x, 9150);
        EXPECT_GE(m->position().y, 0);
        EXPECT_LE(m->position().y, 5975);
    }
    // The pack has roads, so the route finder must have been built and the road index filled.
    EXPECT_NE(h->world->pathFindingService(), nullptr);
    EXPECT_FALSE(h->world->roadComponents().empty());
}

TEST_F(CityMapWorldPackTest, MarchesFollowTheDetailedRoadLineAndArriveOnce) {
    const auto ends = ownedRoadEnds(6);
    ASSERT_FALSE(ends.empty());
    // Each road gets a fresh officer id from 900001 on, so a marker left over from an earlier
    // iteration is never looked up.
    int officerId = 900000;
    for (auto [from, to] : ends) {
        const OfficerState s = armedIn(++officerId, from);
        Officer o;
        o.id = officerId;
        int arrivals = 0;
        // settle runs the loop until startMarch yields its result. Only a started march is allowed
        // to continue.
        ASSERT_EQ(h->settle(h->world->startMarch(o, s, to, [&] { ++arrivals; })), MarchStartResult::started)
            << from << " -> " << to;
        auto marker = h->world->armyComponent(officerId);
        // The line the route finder gives for the officer's faction between the same cities. The
        // marker must walk this same line.
        const auto line = h->world->pathFindingService()->getDetailedPath(*s.factionId, from, to);
        ASSERT_TRUE(line);
        EXPECT_EQ(marker->path(), line);
        // Up to 20000 frames of 0.1 s, which is 2000 s of game time, stopping at the first
        // arrival.
        for (int i = 0; i < 20000 && arrivals == 0; ++i) {
            h->frame(0.1);
            // The distance to the line is checked only before arrival. On every such frame the
            // army stays within 1e-6 of the polyline.
            if (arrivals == 0) {
                ASSERT_LT(distanceToLine(marker->position(), *line), 1e-6) << from << " -> " << to;
            }
        }
        EXPECT_EQ(arrivals, 1);
        const City& target = state->cities.at(to);
        // The march ends exactly on the target city's grid point, not merely near it.
        EXPECT_EQ(marker->position(), gridToWorld(target.x, target.y));
        // One more second of frames shows that the arrival is not reported twice and that the
        // final arrival took the marker out of the index.
        h->run(1, 0.1);
        EXPECT_EQ(arrivals, 1);
        EXPECT_EQ(h->world->armyComponent(officerId), nullptr);
    }
}

TEST_F(CityMapWorldPackTest, ALegContinuedAtACityAndARestoredMarchReachTheirCities) {
    const auto ends = ownedRoadEnds(1);
    ASSERT_FALSE(ends.empty());
    const auto [from, to] = ends.front();
    const OfficerState s = armedIn(900100, from);
    Officer o;
    o.id = 900100;
    std::vector<int> reached;
    // The first leg is not final, so its marker stays standing at `to`. Its arrival callback
    // starts the return leg to `from` and detaches it, because it cannot wait inside the callback.
    ASSERT_EQ(h->settle(h->world->startMarch(o, s, to,
                                             [&] {
                                                 reached.push_back(to);
                                                 async::detach(h->world->continueArmyMarch(
                                                     o, s, to, from, [&] { reached.push_back(from); }, true, {}));
                                             },
                                             {.isFinalDestination = false})),
              MarchStartResult::started);
    h->run(120, 0.1);
    // Both cities are reached, in leg order: first `to`, then `from`.
    EXPECT_EQ(reached, (std::vector<int>{to, from}));
    // The return leg was final, so no marker is left for the officer.
    EXPECT_EQ(h->world->armyComponent(900100), nullptr);

    // A saved march from `from` heading for `to`: placed at the leg's end city, reported at once as final.
    OfficerState saved = s;
    saved.taskStatus = OfficerTaskStatus::onExpedition;
    saved.cityIdx = std::nullopt;
    saved.targetCityIdx = to;
    // marchPath holds only the end city, so the restored leg starts and ends at `to`.
    saved.marchPath = std::vector<int>{to};
    // Both records are written into the game state, because restoreMarchingArmies reads the
    // officers on expedition from there.
    state->officers[900100] = o;
    state->officerStates[900100] = saved;
    std::vector<std::pair<int, std::optional<int>>> restored;
    h->settle(h->world->restoreMarchingArmies(
        {}, [&](const Officer& who, const OfficerState&, int city, auto, std::optional<int> previous) {
            // Other officers of the pack may be on expedition too. Only this officer's reports are
            // kept.
            if (who.id == 900100) restored.emplace_back(city, previous);
        }));
    // One frame is enough for the one-point leg to arrive.
    h->frame(0.1);
    // The officer is reported at `to` with previous city `to`, since the leg began where it ended.
    EXPECT_EQ(restored, (std::vector<std::pair<int, std::optional<int>>>{{to, to}}));
}

TEST_F(CityMapWorldPackTest, AFrameRendersCitiesArmiesAndABattleToAPicture) {
    CityMapGame& game = h->game();
    // Garrisons with armies in the first owned cities with officers: flags and troop badges.
    int garrisoned = 0;
    // Garrisons at most eight owned cities that have officers. Once eight are done, every later
    // city is skipped by the continue.
    for (const auto& [idx, cs] : state->cityStates) {
        if (!cs.factionId || cs.officers.empty() || garrisoned == 8) continue;
        ++garrisoned;
        int n = 0;
        for (int id : cs.officers) {
            OfficerState o = state->officerStates.at(id);
            Army a;
            // Main force cycles 800, 2200, 3600 and 5000 over a city's officers, and the vanguard
            // grows by 1000 per garrisoned city. For example, the second officer of the third city
            // gets 2200 and 3000, so badges of several sizes appear.
            a.mainForce = 800 + 1400 * (n++ % 4);
            a.vanguard = 1000 * garrisoned;
            o.army = a;
            // The officer record is written to the state first, and the city marker is refreshed
            // afterwards so it shows the new troops.
            state->updateOfficerState(o);
        }
        h->world->updateCityState(cs);
    }
    ASSERT_GT(garrisoned, 0);
    // Armies leaving a few owned cities, and a field battle near the first of them.
    const auto ends = ownedRoadEnds(8);
    int officerId = 900200;
    std::vector<int> officers;
    for (auto [from, to] : ends) {
        const OfficerState s = armedIn(++officerId, from);
        Officer o;
        o.id = officerId;
        // Only started marches are kept. A queued or refused one has no marker to draw yet.
        if (h->settle(h->world->startMarch(o, s, to, {})) == MarchStartResult::started) officers.push_back(officerId);
    }
    ASSERT_FALSE(officers.empty());
    // One second of movement takes the armies off their start cities and onto the roads.
    h->run(1.0);
    const auto first = h->world->armyComponent(officers.front());
    ASSERT_NE(first, nullptr);
    // A field battle 60 px right and 60 px down of the first army, lasting 4.5 s. The 0.3 s run
    // afterwards leaves it partway through its animation.
    h->world->addBattleEffect(BattleEffectType::field, first->position() + Vec2{60, 60}, 4.5);
    h->run(0.3);
    game.centerOnWorld(first->position().x, first->position().y);

    QImage img(1280, 800, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        game.render(p);
    }
    const auto out = test::testOutputDir() / "map_world_frame.png";
    EXPECT_TRUE(img.save(QString::fromStdString(out.string())));
    {
        // An overview at the smallest zoom around the same army, for review only.
        const Vec2 keepPosition = game.cameraPosition();
        const double keepZoom = game.zoom();
        game.setZoom(CityMapGame::kMinZoom);
        game.centerOnWorld(first->position().x, first->position().y);
        QImage overview(1280, 800, QImage::Format_ARGB32_Premultiplied);
        overview.fill(Qt::black);
        QPainter p(&overview);
        game.render(p);
        // The painter is ended before saving, as in the block above.
        p.end();
        EXPECT_TRUE(overview.save(QString::fromStdString((test::testOutputDir() / "map_world_overview.png").string())));
        game.setZoom(keepZoom);
        game.setCameraPosition(keepPosition);
    }

    // Layout facts: every marker inside the view is drawn where gridToWorld and the camera put it.
    const MapRect view = game.cameraWorldViewRect();
    // Maps a world point to a pixel of the picture: the offset from the camera position times
    // zoom, floored. For example, camera x 1000, zoom 2 and world x 1010.7 give pixel 21.
    auto toView = [&](Vec2 p) {
        return QPoint(static_cast<int>(std::floor((p.x - game.cameraPosition().x) * game.zoom())),
                      static_cast<int>(std::floor((p.y - game.cameraPosition().y) * game.zoom())));
    };
    int citiesSeen = 0;
    for (const auto& m : h->world->cityComponents()) {
        // Only markers inside the camera's world view rectangle are checked, since the others were
        // not drawn.
        if (!view.contains(m->position())) continue;
        ++citiesSeen;
        const City& c = state->cities.at(m->city().idx);
        EXPECT_EQ(m->position(), gridToWorld(c.x, c.y));
        EXPECT_TRUE(m->hasCachedImage()) << c.nameSimp << " was drawn from its picture";
    }
    EXPECT_GT(citiesSeen, 0);
    // Samples the pixel 14 world units left of and 2 below the army's position. It must match the
    // faction colour within 70 per channel, which leaves room for shading and antialiasing.
    const QColor armyPixel = img.pixelColor(toView(first->position() + Vec2{-14, 2}));
    const QColor factionColour = QColor::fromRgba(first->factionColor().rgba());
    EXPECT_NEAR(armyPixel.red(), factionColour.red(), 70);
    EXPECT_NEAR(armyPixel.green(), factionColour.green(), 70);
    EXPECT_NEAR(armyPixel.blue(), factionColour.blue(), 70);
    // A render time later than the default WallTime shows that render recorded when it ran.
    EXPECT_GT(game.lastRenderTime(), async::WallTime{});
}

}  // namespace
