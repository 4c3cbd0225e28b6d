#pragma once

#include <filesystem>
#include <functional>

#include "app/platform/audio_playback.hpp"

namespace th {

/// Sound players on Qt Multimedia, reading files from "<assets root>/<path>". Players are made only
/// while an audio output exists: a media player without one can crash inside Qt's media backend when it
/// starts. Without an output no player is made, nothing plays, and a warning is logged once.
class QtAudioPlayback final : public AudioPlayback {
public:
    /// `hasAudioOutput` tells whether the system offers an audio output (Qt's device list by default).
    explicit QtAudioPlayback(std::filesystem::path assetsRoot, std::function<bool()> hasAudioOutput = {});
    std::unique_ptr<AudioPlayer> createPlayer() override;

private:
    std::filesystem::path m_assetsRoot;
    std::function<bool()> m_hasAudioOutput;
    bool m_reportedNoOutput = false;
};

}  // namespace th
