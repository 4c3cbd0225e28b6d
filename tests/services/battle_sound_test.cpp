/*
 * Checks that playBattleSound starts the registered BattleSound's effect without waiting for it
 * and never lets a failure escape. A fake sound is placed in the global service registry and
 * removed after each test. A manual loop runs queued async work on demand. An unobserved-error
 * handler counts failures nobody awaited. The tests expect exactly one call per play, nothing when
 * no sound is registered, and no unobserved error whether the sound's task fails or the call
 * throws.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "async/manual_loop.hpp"
#include "events/service_registry.hpp"
#include "services/battle_sound.hpp"

using namespace th;

namespace {

/// A sound that counts its calls and ends as the test says: pending, failed or failing at once.
class FakeBattleSound final : public BattleSound {
public:
    enum class Outcome { pending, failsLater, throwsAtOnce };
    explicit FakeBattleSound(Outcome outcome) : m_outcome(outcome) {}

    // pending hands out the completer's task so the test can finish it later. throwsAtOnce leaves
    // the switch and throws before any task exists.
    async::Task<void> playBattleSfx() override {
        ++calls;
        switch (m_outcome) {
            case Outcome::pending: return pending.task();
            case Outcome::failsLater: return async::failed(std::runtime_error("no audio device"));
            case Outcome::throwsAtOnce: break;
        }
        throw std::runtime_error("player released");
    }

    int calls = 0;
    async::Completer<void> pending;

private:
    Outcome m_outcome;
};

struct BattleSoundTest : ::testing::Test {
    async::ManualLoop loop;
    int unobserved = 0;

    void SetUp() override {
        async::setUnobservedErrorHandler([this](std::exception_ptr) { ++unobserved; });
    }
    void TearDown() override {
        // Unregistering keeps a sound from carrying over into the next test through the shared
        // registry.
        serviceRegistry().unregister<BattleSound>();
        async::setUnobservedErrorHandler(nullptr);
    }
};

TEST_F(BattleSoundTest, NothingHappensWithoutARegisteredSound) {
    playBattleSound();
    loop.runUntilIdle();
    EXPECT_EQ(unobserved, 0);
}

TEST_F(BattleSoundTest, PlaysOnceWithoutWaitingForTheSound) {
    auto sound = std::make_shared<FakeBattleSound>(FakeBattleSound::Outcome::pending);
    serviceRegistry().registerSingleton<BattleSound>(sound);

    playBattleSound();  // returns although the sound has not finished
    loop.runUntilIdle();
    EXPECT_EQ(sound->calls, 1);

    // Completing the sound after playBattleSound has returned must not start another call.
    sound->pending.complete();
    loop.runUntilIdle();
    EXPECT_EQ(sound->calls, 1);
}

TEST_F(BattleSoundTest, AFailingSoundNeverReachesTheBattle) {
    // Each pass registers a fresh fake and expects it, not the previous one, to be called.
    for (auto outcome : {FakeBattleSound::Outcome::failsLater, FakeBattleSound::Outcome::throwsAtOnce}) {
        auto sound = std::make_shared<FakeBattleSound>(outcome);
        serviceRegistry().registerSingleton<BattleSound>(sound);
        EXPECT_NO_THROW(playBattleSound());
        loop.runUntilIdle();
        EXPECT_EQ(sound->calls, 1);
    }
    EXPECT_EQ(unobserved, 0);
}

}  // namespace
