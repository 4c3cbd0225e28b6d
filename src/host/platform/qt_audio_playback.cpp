/*
 * Game sound on Qt Multimedia: QtAudioPlayback decides whether players may be made and hands out
 * QtAudioPlayer objects, each one media player with its own output for one sound. prepare may
 * start the media backend on a worker thread; createPlayer and the destructor both wait for that
 * thread before going on, and createPlayer asks again for an output device on each call.
 */
#include "host/platform/qt_audio_playback.hpp"

#include <QAudioOutput>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QThread>
#include <QUrl>

#include <stdexcept>

namespace th {

namespace {

class QtAudioPlayer final : public AudioPlayer {
public:
    explicit QtAudioPlayer(std::filesystem::path assetsRoot) : m_assetsRoot(std::move(assetsRoot)) {
        m_player.setAudioOutput(&m_output);
        // In release mode a finished sound drops its source, so a later resume finds the source
        // empty and does not play it again.
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia && m_mode == ReleaseMode::release) m_player.setSource(QUrl());
        });
    }

    void setVolume(double volume) override { m_output.setVolume(static_cast<float>(volume)); }
    void setReleaseMode(ReleaseMode mode) override {
        m_mode = mode;
        // Any mode other than loop plays the sound once.
        m_player.setLoops(mode == ReleaseMode::loop ? QMediaPlayer::Infinite : 1);
    }
    void play(const std::string& assetPath) override {
        const auto file = m_assetsRoot / assetPath;
        if (!std::filesystem::exists(file)) throw std::runtime_error("audio file missing: " + file.string());
        m_player.setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        m_player.play();
    }
    void stop() override { m_player.stop(); }
    void pause() override { m_player.pause(); }
    void resume() override {
        if (!m_player.source().isEmpty()) m_player.play();
    }
    void dispose() override {
        m_player.stop();
        m_player.setSource(QUrl());
    }

private:
    std::filesystem::path m_assetsRoot;
    QAudioOutput m_output;  // declared first: the player refers to it until it is gone
    QMediaPlayer m_player;
    ReleaseMode m_mode = ReleaseMode::release;
};

}  // namespace

QtAudioPlayback::QtAudioPlayback(std::filesystem::path assetsRoot, std::function<bool()> hasAudioOutput,
                                 std::function<void()> warmUp)
    : m_assetsRoot(std::move(assetsRoot)), m_hasAudioOutput(std::move(hasAudioOutput)), m_warmUp(std::move(warmUp)) {
    if (!m_hasAudioOutput) m_hasAudioOutput = [] { return !QMediaDevices::audioOutputs().isEmpty(); };
    if (!m_warmUp) m_warmUp = [] { QMediaPlayer player; };
}

// Waits out the warm-up thread before the QThread it owns is destroyed with it.
QtAudioPlayback::~QtAudioPlayback() { awaitWarmUp(); }

void QtAudioPlayback::awaitWarmUp() {
    if (!m_warming) return;
    m_warming->wait();
    m_warming.reset();
}

void QtAudioPlayback::prepare() {
    if (m_prepared) return;
    // Marked before the output check, so a later call does nothing, even when no output was found
    // the first time.
    m_prepared = true;
    // Asked here, on the caller's thread: the backend's device list belongs to it.
    if (!m_hasAudioOutput()) return;
    m_warming.reset(QThread::create(m_warmUp));
    m_warming->start();
}

std::unique_ptr<AudioPlayer> QtAudioPlayback::createPlayer() {
    // A player waits for the backend's first start on the worker to finish rather than starting
    // the backend alongside it.
    awaitWarmUp();
    if (!m_hasAudioOutput()) {
        if (!m_reportedNoOutput) {
            m_reportedNoOutput = true;
            qWarning("Tarnhollow: no audio output device; music and sound stay off");
        }
        return nullptr;
    }
    return std::make_unique<QtAudioPlayer>(m_assetsRoot);
}

}  // namespace th
