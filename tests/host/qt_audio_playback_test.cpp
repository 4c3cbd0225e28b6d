// The host's audio playback without an audio output: no media player is made (Qt's media backends can
// crash when one starts without a device), nothing plays, and the warning is written once. Preparing
// starts the media backend off the caller's thread, once, and only where there is an output.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/platform/qt_audio_playback.hpp"

namespace {

QStringList& capturedWarnings() {
    static QStringList warnings;
    return warnings;
}

void captureWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) capturedWarnings().append(message);
}

TEST(QtAudioPlaybackTest, WithoutAnAudioOutputNoPlayerIsMadeAndTheWarningComesOnce) {
    capturedWarnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);
    int asked = 0;
    th::QtAudioPlayback playback(TH_ASSETS_DIR, [&asked] {
        ++asked;
        return false;
    });
    for (int i = 0; i < 6; ++i) EXPECT_EQ(playback.createPlayer().get(), nullptr) << i;
    qInstallMessageHandler(previous);
    EXPECT_EQ(asked, 6) << "a device plugged in later is found";
    ASSERT_EQ(capturedWarnings().size(), 1);
    EXPECT_TRUE(capturedWarnings().front().contains("no audio output"));
}

TEST(QtAudioPlaybackTest, PrepareWarmsTheBackendOnceOnAnotherThreadAndOnlyWithAnOutput) {
    for (const bool hasOutput : {false, true}) {
        SCOPED_TRACE(hasOutput ? "with an output" : "without an output");
        std::atomic<int> warmed{0};
        std::atomic<bool> onCallerThread{false};
        std::atomic<bool> release{false};
        const auto caller = std::this_thread::get_id();
        {
            th::QtAudioPlayback playback(TH_ASSETS_DIR, [hasOutput] { return hasOutput; }, [&] {
                onCallerThread = std::this_thread::get_id() == caller;
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++warmed;
            });
            // Both return while the warm-up still runs: nobody waits for the backend here.
            playback.prepare();
            playback.prepare();
            EXPECT_EQ(warmed, 0);
            release = true;
        }  // gone only once the warm-up has ended
        EXPECT_EQ(warmed, hasOutput ? 1 : 0);
        EXPECT_FALSE(onCallerThread);
    }
}

TEST(QtAudioPlaybackTest, APlayerAskedForDuringTheWarmUpWaitsForIt) {
    std::atomic<bool> warmedUp{false};
    bool outputAsked = false;
    th::QtAudioPlayback playback(TH_ASSETS_DIR, [&] {
        // The second question comes from createPlayer: by then the warm-up has ended.
        if (outputAsked) {
            EXPECT_TRUE(warmedUp);
        }
        outputAsked = true;
        return !warmedUp.load();
    }, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        warmedUp = true;
    });
    playback.prepare();
    // No output by the time the player is asked for, so no media player is made in this test.
    EXPECT_EQ(playback.createPlayer().get(), nullptr);
    EXPECT_TRUE(warmedUp);
}

}  // namespace
