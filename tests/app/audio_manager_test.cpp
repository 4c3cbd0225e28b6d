// The audio manager over a recording player backend: tracks, switches and the effect pool.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "audio/audio_manager.hpp"

using namespace th;

namespace {

/// Every player writes "<player>:<operation>" into one shared log.
struct RecordingPlayback : AudioPlayback {
    // One log is shared by every player through `shared_ptr`, so entries from the music player and
    // the effect players interleave in call order.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    int created = 0;
    bool failPlay = false;

    struct Player : AudioPlayer {
        std::shared_ptr<std::vector<std::string>> log;
        std::string id;
        // This points at the backend's flag, so setting `failPlay` later also makes already
        // created players throw.
        bool* failPlay;
        void note(const std::string& what) { log->push_back(id + ":" + what); }
        // `substr` keeps three characters of `to_string`'s six-decimal form, so 0.5 is logged as
        // "volume 0.5".
        void setVolume(double v) override { note("volume " + std::to_string(v).substr(0, 3)); }
        void setReleaseMode(ReleaseMode m) override {
            note(m == ReleaseMode::loop ? "loop" : m == ReleaseMode::stop ? "once" : "release");
        }
        void play(const std::string& path) override {
            if (*failPlay) throw std::runtime_error("no device");
            note("play " + path);
        }
        void stop() override { note("stop"); }
        void pause() override { note("pause"); }
        void resume() override { note("resume"); }
        void dispose() override { note("dispose"); }
    };
    std::unique_ptr<AudioPlayer> createPlayer() override {
        auto p = std::make_unique<Player>();
        p->log = log;
        // The first player created is named "bgm" and the later ones "sfx1", "sfx2" and so on. The
        // expectations therefore rely on the manager creating its music player before any effect
        // player.
        p->id = created == 0 ? "bgm" : "sfx" + std::to_string(created);
        p->failPlay = &failPlay;
        ++created;
        return p;
    }
};

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioManager::bgmEnabled = true;
        AudioManager::sfxEnabled = true;
    }
    // The enable switches are static members, so they are reset here to keep one test's settings
    // out of the next.
    void TearDown() override {
        AudioManager::bgmEnabled = true;
        AudioManager::sfxEnabled = true;
    }
    bool logged(const std::string& entry) const {
        return std::find(playback.log->begin(), playback.log->end(), entry) != playback.log->end();
    }
    async::ManualLoop loop;
    RecordingPlayback playback;
};

TEST_F(AudioManagerTest, TrackTable) {
    EXPECT_EQ(AudioManager::trackAsset(-99), "audio/prefixbgm.mp3");
    EXPECT_EQ(AudioManager::trackAsset(-1), "audio/openbgm.mp3");
    EXPECT_EQ(AudioManager::trackAsset(-2), "audio/endbgm.m4a");
    EXPECT_EQ(AudioManager::trackAsset(-3), "audio/overbgm.mp3");
    EXPECT_EQ(AudioManager::trackAsset(5), "audio/bgm/bgm_05.m4a");
    EXPECT_EQ(AudioManager::trackAsset(12), "audio/bgm/bgm_12.m4a");
    EXPECT_TRUE(AudioManager::trackLoops(-99));
    EXPECT_FALSE(AudioManager::trackLoops(-2));
    EXPECT_FALSE(AudioManager::trackLoops(-3));
}

TEST_F(AudioManagerTest, ATrackStartsOnceUntilStopped) {
    AudioManager audio(&playback);
    async::detach(audio.preloadAll());
    playback.log->clear();
    async::detach(audio.playBgm(-99));
    async::detach(audio.playBgm(-99));
    // Asking twice for the same track starts it once: one stop, loop mode and play, and nothing
    // logged for the second request.
    EXPECT_EQ(*playback.log, (std::vector<std::string>{"bgm:stop", "bgm:loop", "bgm:play audio/prefixbgm.mp3"}));
    async::detach(audio.stopBgm());
    EXPECT_FALSE(audio.currentBgm());
    async::detach(audio.playBgm(-99));
    EXPECT_EQ(playback.log->back(), "bgm:play audio/prefixbgm.mp3");
    async::detach(audio.playBgm(-2));
    // Track -2 is not a looping track, so its start sets the "once" release mode.
    EXPECT_TRUE(logged("bgm:once"));
}

TEST_F(AudioManagerTest, MusicSwitch) {
    AudioManager audio(&playback);
    async::detach(audio.playBgm(-99));
    async::detach(audio.setBgmEnabled(false));
    // Turning music off pauses the current track instead of stopping it, which lets re-enabling
    // resume it.
    EXPECT_EQ(playback.log->back(), "bgm:pause");
    playback.log->clear();
    // With music off a request changes nothing; turning it on resumes the earlier track.
    async::detach(audio.playBgm(-1));
    async::detach(audio.resumeBgm());
    EXPECT_TRUE(playback.log->empty());
    EXPECT_EQ(audio.currentBgm(), -99);
    async::detach(audio.pauseBgm());
    EXPECT_EQ(playback.log->back(), "bgm:pause") << "pausing works whatever the switch says";
    async::detach(audio.setBgmEnabled(true));
    EXPECT_EQ(playback.log->back(), "bgm:resume");
    EXPECT_FALSE(logged("bgm:play audio/openbgm.mp3"));
}

TEST_F(AudioManagerTest, EffectsRotateOverFivePlayersAndNeverFail) {
    AudioManager fresh(&playback);
    // A manager that never preloaded has no effect players, and playing an effect must still
    // finish without throwing.
    EXPECT_NO_THROW(fresh.playBattleSfx().result()) << "no players yet: silence";

    AudioManager audio(&playback);
    async::detach(audio.preloadAll());
    EXPECT_EQ(audio.sfxPlayerCount(), 5u);
    // Effect players are set to the release mode, unlike the music player's loop or once.
    EXPECT_TRUE(logged("sfx2:release"));
    playback.log->clear();
    for (int i = 0; i < 6; ++i) async::detach(audio.playBattleSfx());
    ASSERT_EQ(playback.log->size(), 6u);
    // Six effects on five players wrap round, so the first and sixth log entries name the same
    // player.
    EXPECT_EQ((*playback.log)[0], (*playback.log)[5]) << "the sixth effect plays on the first player again";
    AudioManager::sfxEnabled = false;
    async::detach(audio.playBattleSfx());
    EXPECT_EQ(playback.log->size(), 6u);
    AudioManager::sfxEnabled = true;
    // From here on every `play` throws, and the manager has to swallow the error for both effects
    // and music.
    playback.failPlay = true;
    EXPECT_NO_THROW(audio.playBattleSfx().result());
    EXPECT_NO_THROW(audio.playBgm(-1).result());
    EXPECT_EQ(audio.currentBgm(), -1) << "a failed start keeps the new code";
}

TEST_F(AudioManagerTest, DisposeReleasesEveryPlayer) {
    AudioManager audio(&playback);
    async::detach(audio.preloadAll());
    async::detach(audio.playBgm(-1));
    async::detach(audio.dispose());
    EXPECT_FALSE(audio.currentBgm());
    EXPECT_EQ(audio.sfxPlayerCount(), 0u);
    EXPECT_TRUE(logged("bgm:dispose"));
    EXPECT_TRUE(logged("sfx5:dispose"));
}

TEST_F(AudioManagerTest, WithoutAPlaybackServiceEverythingIsSilent) {
    AudioManager audio(nullptr);
    async::detach(audio.preloadAll());
    async::detach(audio.playBgm(-1));
    EXPECT_EQ(audio.currentBgm(), -1);
    EXPECT_NO_THROW(audio.playBattleSfx().result());
}

TEST_F(AudioManagerTest, APlaybackWithoutAnOutputGivesNoPlayersAndEverythingIsSilent) {
    struct NoOutput : AudioPlayback {
        int asked = 0;
        std::unique_ptr<AudioPlayer> createPlayer() override {
            ++asked;
            return nullptr;
        }
    } none;
    AudioManager audio(&none);
    EXPECT_NO_THROW(audio.preloadAll().result());
    EXPECT_EQ(audio.sfxPlayerCount(), 0u);
    // At most two requests are allowed: one for the music player and one refused effect player.
    EXPECT_LE(none.asked, 2) << "one refusal is enough to stop asking for effect players";
    EXPECT_NO_THROW(audio.playBgm(AudioManager::mapTrack).result());
    EXPECT_NO_THROW(audio.playBattleSfx().result());
    EXPECT_NO_THROW(audio.pauseBgm().result());
    EXPECT_NO_THROW(audio.setBgmEnabled(true).result());
    EXPECT_NO_THROW(audio.dispose().result());
}

}  // namespace
