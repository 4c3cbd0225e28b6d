#pragma once

#include <filesystem>

#include "app/platform/audio_playback.hpp"

namespace th {

/// Sound players on Qt Multimedia, reading files from "<assets root>/<path>". Without an audio device
/// or a media backend the players stay silent.
class QtAudioPlayback final : public AudioPlayback {
public:
    explicit QtAudioPlayback(std::filesystem::path assetsRoot);
    std::unique_ptr<AudioPlayer> createPlayer() override;

private:
    std::filesystem::path m_assetsRoot;
};

}  // namespace th
