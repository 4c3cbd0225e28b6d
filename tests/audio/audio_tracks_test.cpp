// The shipped tracks through Qt Multimedia, the backend the program plays them with: each one loads in a media
// player with the expected length; decoded, the looping ones join without a click or a gap, and the music
// tracks are equally loud.
#include <gtest/gtest.h>

#include <QAudioDecoder>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "support/qt_app.hpp"

namespace {

struct TrackCase {
    const char* file;
    bool looping;
    bool music;  // music is loudness-matched; the effect is a short transient
    double minSeconds;
    double maxSeconds;
};

const TrackCase kTracks[] = {
    {"prefixbgm.mp3", true, true, 60, 180},
    {"openbgm.mp3", true, true, 60, 180},
    {"endbgm.m4a", false, true, 10, 60},
    {"overbgm.mp3", false, true, 10, 60},
    {"battle.mp3", false, false, 0.5, 4},
};

void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.file; }

QString trackPath(const char* file) { return QStringLiteral(TH_ASSETS_DIR "/audio/") + QString::fromUtf8(file); }

void ensureApp() { th::test::ensureQtApp<QCoreApplication>("audio_tracks_test"); }

/// Runs the Qt event loop until `done` holds or the time is up.
template <typename Done>
bool pumpUntil(Done done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

/// Interleaved stereo float samples of a whole file, by QAudioDecoder.
struct Decoded {
    std::vector<float> samples;
    int rate = 0;
    QString error;
    std::size_t frames() const { return samples.size() / 2; }
};

Decoded decodeTrack(const QString& path) {
    Decoded out;
    QAudioDecoder decoder;
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Float);
    format.setChannelCount(2);
    format.setSampleRate(44100);
    decoder.setAudioFormat(format);
    bool finished = false;
    QObject::connect(&decoder, &QAudioDecoder::bufferReady, [&] {
        const QAudioBuffer buffer = decoder.read();
        if (!buffer.isValid()) return;
        out.rate = buffer.format().sampleRate();
        if (buffer.format().sampleFormat() != QAudioFormat::Float || buffer.format().channelCount() != 2) {
            out.error = QStringLiteral("unexpected decoded format");
            return;
        }
        const float* data = buffer.constData<float>();
        out.samples.insert(out.samples.end(), data, data + buffer.frameCount() * 2);
    });
    QObject::connect(&decoder, &QAudioDecoder::finished, [&] { finished = true; });
    QObject::connect(&decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), [&](QAudioDecoder::Error) {
        out.error = decoder.errorString();
        finished = true;
    });
    decoder.setSource(QUrl::fromLocalFile(path));
    decoder.start();
    if (!pumpUntil([&] { return finished; }, 60000)) out.error = QStringLiteral("decoding timed out");
    return out;
}

/// The largest per-channel step between neighbouring frames that 99.9 % of the steps stay under.
double typicalStep(const Decoded& d) {
    std::vector<float> steps;
    steps.reserve(d.frames());
    for (std::size_t i = 1; i < d.frames(); ++i)
        steps.push_back(std::max(std::abs(d.samples[2 * i] - d.samples[2 * i - 2]),
                                 std::abs(d.samples[2 * i + 1] - d.samples[2 * i - 1])));
    auto nth = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 999 / 1000);
    std::nth_element(steps.begin(), nth, steps.end());
    return *nth;
}

double rmsDb(const Decoded& d, std::size_t firstFrame, std::size_t frames) {
    double sum = 0;
    for (std::size_t i = firstFrame * 2; i < (firstFrame + frames) * 2; ++i) sum += double(d.samples[i]) * d.samples[i];
    return 10 * std::log10(sum / double(frames * 2) + 1e-12);
}

/// Loudness gated like a broadcast meter (400 ms blocks, blocks 10 dB under the mean left out), without the
/// frequency weighting: enough to tell tracks mixed at different levels apart.
double gatedLoudnessDb(const Decoded& d) {
    const std::size_t block = static_cast<std::size_t>(d.rate) * 4 / 10;
    std::vector<double> blocks;
    for (std::size_t f = 0; f + block <= d.frames(); f += block / 4) blocks.push_back(rmsDb(d, f, block));
    auto mean = [](const std::vector<double>& dbs) {
        double p = 0;
        for (double db : dbs) p += std::pow(10.0, db / 10);
        return 10 * std::log10(p / double(dbs.size()));
    };
    std::vector<double> loud;
    std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(loud), [](double db) { return db > -70; });
    const double gate = mean(loud) - 10;
    std::vector<double> kept;
    std::copy_if(loud.begin(), loud.end(), std::back_inserter(kept), [gate](double db) { return db > gate; });
    return mean(kept);
}

class AudioTracksTest : public ::testing::TestWithParam<TrackCase> {
protected:
    void SetUp() override { ensureApp(); }
};

TEST_P(AudioTracksTest, LoadsInTheMediaPlayerWithItsLength) {
    const TrackCase& c = GetParam();
    const QString path = trackPath(c.file);
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // as the program plays it: through an audio output (a machine without a sound device still loads)
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    player.setSource(QUrl::fromLocalFile(path));
    const bool loaded = pumpUntil(
        [&] {
            const auto s = player.mediaStatus();
            return (s == QMediaPlayer::LoadedMedia && player.duration() > 0) || s == QMediaPlayer::InvalidMedia ||
                   player.error() != QMediaPlayer::NoError;
        },
        30000);
    ASSERT_TRUE(loaded) << c.file << ": still loading";
    ASSERT_EQ(player.error(), QMediaPlayer::NoError) << c.file << ": " << player.errorString().toStdString();
    ASSERT_EQ(player.mediaStatus(), QMediaPlayer::LoadedMedia) << c.file;
    EXPECT_TRUE(player.hasAudio()) << c.file;
    const double seconds = player.duration() / 1000.0;
    EXPECT_GE(seconds, c.minSeconds) << c.file;
    EXPECT_LE(seconds, c.maxSeconds) << c.file;
}

TEST_P(AudioTracksTest, DecodesAndLoopsWithoutClickOrGap) {
    const TrackCase& c = GetParam();
    const Decoded d = decodeTrack(trackPath(c.file));
    ASSERT_TRUE(d.error.isEmpty()) << c.file << ": " << d.error.toStdString();
    ASSERT_EQ(d.rate, 44100) << c.file;
    const double seconds = double(d.frames()) / d.rate;
    EXPECT_GE(seconds, c.minSeconds) << c.file;
    EXPECT_LE(seconds, c.maxSeconds) << c.file;
    if (!c.looping) return;
    // the step from the last frame back to the first is no larger than the music's own steps
    const std::size_t last = d.frames() - 1;
    const double jump = std::max(std::abs(d.samples[0] - d.samples[2 * last]), std::abs(d.samples[1] - d.samples[2 * last + 1]));
    EXPECT_LE(jump, typicalStep(d)) << c.file << ": a click where the loop joins";
    // no silence on either side of the join (an encoder's padding would leave a gap)
    const std::size_t edge = static_cast<std::size_t>(d.rate) / 20;
    EXPECT_GT(rmsDb(d, 0, edge), -45) << c.file << ": silent start";
    EXPECT_GT(rmsDb(d, d.frames() - edge, edge), -45) << c.file << ": silent end";
}

INSTANTIATE_TEST_SUITE_P(Tracks, AudioTracksTest, ::testing::ValuesIn(kTracks), [](const auto& info) {
    std::string name = info.param.file;
    name.erase(name.find('.'));
    return name;
});

TEST(AudioLoudnessTest, MusicTracksAreEquallyLoud) {
    ensureApp();
    std::vector<std::pair<std::string, double>> levels;
    for (const TrackCase& c : kTracks) {
        if (!c.music) continue;
        const Decoded d = decodeTrack(trackPath(c.file));
        ASSERT_TRUE(d.error.isEmpty()) << c.file << ": " << d.error.toStdString();
        levels.emplace_back(c.file, gatedLoudnessDb(d));
    }
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end(),
                                              [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_LE(hi->second - lo->second, 3.0) << lo->first << " at " << lo->second << " dB, " << hi->first << " at "
                                            << hi->second << " dB";
}

}  // namespace
