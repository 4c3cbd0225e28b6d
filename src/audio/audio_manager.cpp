/*
 * Plays the game's background music on one player and its battle effect on a small pool of
 * players, all created from an AudioPlayback service. The constructor creates the music player,
 * and preloadAll sets its volume and fills the effect pool, so effects stay silent until
 * preloadAll has run. m_currentBgm holds the track last asked for; playBgm sets it, and stopBgm
 * and dispose clear it. The static switches bgmEnabled and sfxEnabled decide whether music and
 * effects may start. Errors from the players are caught and dropped, and no coroutine here awaits
 * anything.
 */
#include "audio/audio_manager.hpp"

#include <cstdio>

#include "app/app_platform.hpp"

namespace th {

// A null argument falls back to the host's service; if that is null too, no music player exists
// and every music call returns without sound.
AudioManager::AudioManager(AudioPlayback* playback) : m_playback(playback ? playback : AppPlatform::audioPlayback()) {
    if (m_playback) m_bgmPlayer = m_playback->createPlayer();
}

AudioManager::~AudioManager() = default;

// The four named codes map to fixed files; any other code is formatted into the numbered folder,
// e.g. 7 gives "audio/bgm/bgm_07.m4a" and 12 gives "audio/bgm/bgm_12.m4a".
std::string AudioManager::trackAsset(int code) {
    switch (code) {
        case preludeTrack: return "audio/prefixbgm.mp3";
        case mapTrack: return "audio/openbgm.mp3";
        case victoryTrack: return "audio/endbgm.m4a";
        case gameOverTrack: return "audio/overbgm.mp3";
        default: break;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "bgm_%02d.m4a", code);
    return std::string("audio/bgm/") + buf;
}

// Only the victory and game-over tracks play once; prelude, map and numbered tracks all loop.
bool AudioManager::trackLoops(int code) { return code != victoryTrack && code != gameOverTrack; }

async::Task<void> AudioManager::preloadAll() {
    if (m_bgmPlayer) m_bgmPlayer->setVolume(m_bgmVolume);
    if (m_playback) {
        // Creation stops at the first null player, so the pool can hold fewer than sfxPoolSize
        // players, or none.
        for (int i = 0; i < sfxPoolSize; ++i) {
            auto player = m_playback->createPlayer();
            if (!player) break;  // no audio output: the effects stay silent
            player->setVolume(m_sfxVolume);
            player->setReleaseMode(ReleaseMode::release);
            m_sfxPlayers.push_back(std::move(player));
        }
    }
    co_return;
}

async::Task<void> AudioManager::playBgm(int code) {
    if (!bgmEnabled) co_return;
    // With music off the code is not recorded, so the same code asked for after music is switched
    // back on still starts.
    if (m_currentBgm == code) co_return;
    // The code is recorded first, so a second request for it while it starts does nothing.
    m_currentBgm = code;
    // The code stays recorded even without a player or after a caught failure, so repeating that
    // code does nothing until another code or stopBgm.
    if (!m_bgmPlayer) co_return;
    try {
        m_bgmPlayer->stop();
        m_bgmPlayer->setReleaseMode(trackLoops(code) ? ReleaseMode::loop : ReleaseMode::stop);
        m_bgmPlayer->play(trackAsset(code));
    } catch (...) {
        // A missing file or device leaves the game silent, nothing more.
    }
}

async::Task<void> AudioManager::stopBgm() {
    if (m_bgmPlayer) m_bgmPlayer->stop();
    // Clearing the code lets the next playBgm of the same track start it again.
    m_currentBgm.reset();
    co_return;
}

async::Task<void> AudioManager::pauseBgm() {
    if (m_bgmPlayer) m_bgmPlayer->pause();
    co_return;
}

async::Task<void> AudioManager::resumeBgm() {
    if (bgmEnabled && m_bgmPlayer) m_bgmPlayer->resume();
    co_return;
}

async::Task<void> AudioManager::setBgmEnabled(bool enabled) {
    bgmEnabled = enabled;
    if (!m_bgmPlayer) co_return;
    // Switching on resumes only a track recorded by playBgm; with none recorded it does nothing.
    if (!enabled)
        m_bgmPlayer->pause();
    else if (m_currentBgm)
        m_bgmPlayer->resume();
}

async::Task<void> AudioManager::playBattleSfx() {
    if (!sfxEnabled) co_return;
    try {
        // The index is read before it advances and cycles 0 to 4 whatever the pool size; with
        // three players, turns 3 and 4 play nothing.
        const std::size_t index = static_cast<std::size_t>(m_sfxIndex);
        m_sfxIndex = (m_sfxIndex + 1) % sfxPoolSize;
        if (index < m_sfxPlayers.size()) m_sfxPlayers[index]->play(battleSfxAsset);
    } catch (...) {
        // Effects never report failures.
    }
}

async::Task<void> AudioManager::dispose() {
    if (m_bgmPlayer) {
        m_bgmPlayer->stop();
        m_bgmPlayer->dispose();
    }
    for (auto& p : m_sfxPlayers) {
        p->stop();
        p->dispose();
    }
    // With the pool emptied, later effect calls find no player at any index and stay silent.
    m_sfxPlayers.clear();
    m_currentBgm.reset();
    co_return;
}

}  // namespace th
