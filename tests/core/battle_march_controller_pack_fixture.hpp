#pragma once

// The controller on the fixture pack, where officers carry their history of lords, with the officer arrivals
// initialised from it and a fake map that finds no road (a retreat is placed in its city at once).

#include <gtest/gtest.h>

#include <memory>

#include "core/battle_march_controller_fixture.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "pack/memory_asset_bundle.hpp"
#include "services/domestic_test_support.hpp"

namespace th::test {

class PackControllerFixture : public ::testing::Test {
protected:
    static constexpr int kCaoCao = 1;
    static constexpr int kYuanShao = 4;
    static constexpr int kYanLiang = 7;  // "袁绍": no other lord
    static constexpr int kXunYu = 9;     // "袁绍→曹操"

    void SetUp() override {
        // Tests of the real pack may have run before and left its data cached.
        DataService::clearCachesForTests();
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(fixturePackRoot()));
        state = buildPackGame(loop, 1, 1);
        clock = std::make_shared<GameTimeService>(ymd(196, 9, 1));
        arrivals = std::make_shared<OfficerRecruitmentManager>(state, 1, clock->startDate(), seededRandoms(1));
        auto init = arrivals->initialize();
        loop.runUntilIdle();
        init.result();
        world = std::make_shared<FakeMarchMapWorld>(nullptr);
        world->gameState = state;
        game = std::make_shared<FakeMarchMapGame>();
        game->world = world;
        controller = std::make_unique<BattleMarchController>(nullptr, std::make_shared<BattleSystem>(1), nullptr, state,
                                                             std::make_shared<MarchService>(state), arrivals, clock,
                                                             RandomSource(1));
        controller->bindGame(game);
    }
    void TearDown() override {
        DataService::clearCachesForTests();
        DataService::setAssetBundle(nullptr);
    }

    /// Gives all four abilities of an officer the same value.
    void setAbilities(int officerId, int value) {
        Officer& o = state->officers.at(officerId);
        o.force = o.command = o.intelligence = o.politics = value;
    }

    async::ManualLoop loop;
    std::shared_ptr<GameState> state;
    std::shared_ptr<GameTimeService> clock;
    std::shared_ptr<OfficerRecruitmentManager> arrivals;
    std::shared_ptr<FakeMarchMapWorld> world;
    std::shared_ptr<FakeMarchMapGame> game;
    std::unique_ptr<BattleMarchController> controller;
};

}  // namespace th::test
