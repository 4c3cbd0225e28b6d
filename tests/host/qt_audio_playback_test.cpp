// The host's audio playback without an audio output: no media player is made (Qt's media backends can
// crash when one starts without a device), nothing plays, and the warning is written once.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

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

}  // namespace
