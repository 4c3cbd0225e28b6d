#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/audio_playback.hpp"
#include "async/task.hpp"
#include "services/battle_sound.hpp"

namespace th {

/// The game's music and its battle effect: one music player (one track at a time, looping or once)
/// and a pool of five effect players used in turn. Two process-wide switches allow or silence music and
/// effects; they live in memory only.
class AudioManager : public BattleSound {
public:
    static constexpr int preludeTrack = -99;
    static constexpr int mapTrack = -1;
    static constexpr int victoryTrack = -2;
    static constexpr int gameOverTrack = -3;
    static constexpr int sfxPoolSize = 5;

    /// Music allowed (true at every start of the program).
    static inline bool bgmEnabled = true;
    /// Sound effects allowed (true at every start of the program).
    static inline bool sfxEnabled = true;

    /// Creates the music player on `playback` (the host's service when none is given; without any, silent).
    explicit AudioManager(AudioPlayback* playback = nullptr);
    ~AudioManager() override;

    /// Sets the music volume and creates the five effect players.
    async::Task<void> preloadAll();
    /// Starts the track of `code` unless music is off or it is the current track already.
    async::Task<void> playBgm(int code);
    async::Task<void> stopBgm();
    /// Pauses the music whatever the switch says.
    async::Task<void> pauseBgm();
    /// Resumes the music when the switch is on.
    async::Task<void> resumeBgm();
    /// Sets the switch; off pauses the music, on resumes a current track.
    async::Task<void> setBgmEnabled(bool enabled);
    async::Task<void> playBattleSfx() override;
    async::Task<void> dispose();

    std::optional<int> currentBgm() const { return m_currentBgm; }
    std::size_t sfxPlayerCount() const { return m_sfxPlayers.size(); }

    /// The asset path of a track code, under "assets/".
    static std::string trackAsset(int code);
    /// Whether a track code loops.
    static bool trackLoops(int code);
    static constexpr const char* battleSfxAsset = "audio/battle.mp3";

private:
    AudioPlayback* m_playback;
    double m_bgmVolume = 0.7;
    double m_sfxVolume = 1.0;
    std::optional<int> m_currentBgm;
    std::unique_ptr<AudioPlayer> m_bgmPlayer;
    std::vector<std::unique_ptr<AudioPlayer>> m_sfxPlayers;
    int m_sfxIndex = 0;
};

}  // namespace th
