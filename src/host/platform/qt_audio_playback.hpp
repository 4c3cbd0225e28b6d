#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "app/platform/audio_playback.hpp"

class QThread;

namespace th {

/// Sound players on Qt Multimedia, reading files from "<assets root>/<path>". Players are made only
/// while an audio output exists: a media player without one can crash inside Qt's media backend when it
/// starts. Without an output no player is made, nothing plays, and a warning is logged once.
class QtAudioPlayback final : public AudioPlayback {
public:
    /// `hasAudioOutput` tells whether the system offers an audio output (Qt's device list by default);
    /// `warmUp` is what `prepare` runs on a thread of its own (by default one media player made and
    /// dropped: the media backend's first start loads its libraries, most of a second).
    explicit QtAudioPlayback(std::filesystem::path assetsRoot, std::function<bool()> hasAudioOutput = {},
                             std::function<void()> warmUp = {});
    ~QtAudioPlayback() override;
    std::unique_ptr<AudioPlayer> createPlayer() override;
    /// With an audio output, starts the media backend on a worker thread, once; a player made meanwhile
    /// waits for it to end.
    void prepare() override;

private:
    void awaitWarmUp();

    std::filesystem::path m_assetsRoot;
    std::function<bool()> m_hasAudioOutput;
    std::function<void()> m_warmUp;
    std::unique_ptr<QThread> m_warming;
    bool m_prepared = false;
    bool m_reportedNoOutput = false;
};

}  // namespace th
