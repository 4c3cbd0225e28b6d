#pragma once

#include <memory>
#include <string>

namespace th {

/// What a player does when its sound ends.
enum class ReleaseMode {
    loop,     ///< start again at the end
    stop,     ///< stop at the end and keep the source
    release,  ///< stop at the end and free the platform resources
};

/// One sound player of the audio-playback service. Operations may throw on a platform failure.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    /// 0 to 1.
    virtual void setVolume(double volume) = 0;
    virtual void setReleaseMode(ReleaseMode mode) = 0;
    /// Plays a file of the asset bundle by its path under "assets/" ("audio/battle.mp3").
    virtual void play(const std::string& assetPath) = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void dispose() = 0;
};

/// Creates sound players; the host provides it (Qt Multimedia), tests provide a recording fake.
class AudioPlayback {
public:
    virtual ~AudioPlayback() = default;
    /// A new player, or null when there is nothing to play on (no audio output).
    virtual std::unique_ptr<AudioPlayer> createPlayer() = 0;
    /// Readies the audio system ahead of the first player, as far as it can off the caller's thread, so
    /// that a screen's first player starts quickly. Nothing by default.
    virtual void prepare() {}
};

}  // namespace th
