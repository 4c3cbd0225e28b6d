/*
 * Records, in order and in one shared list, what every player it creates is told to do, so tests
 * can assert on the sequence of playback commands. Volume, release mode and disposal are accepted
 * and not recorded.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/platform/audio_playback.hpp"

namespace th::test {

/// Audio playback whose players write down what they were told ("play <asset>", "stop", "pause", "resume").
class RecordingPlayback : public AudioPlayback {
public:
    std::vector<std::string> calls;
    std::unique_ptr<AudioPlayer> createPlayer() override { return std::make_unique<Player>(this); }

private:
    struct Player : AudioPlayer {
        // Each player writes into its owner's `calls`, so a player must not be used after its
        // RecordingPlayback is destroyed.
        explicit Player(RecordingPlayback* owner) : owner(owner) {}
        void setVolume(double) override {}
        void setReleaseMode(ReleaseMode) override {}
        void play(const std::string& asset) override { owner->calls.push_back("play " + asset); }
        void stop() override { owner->calls.push_back("stop"); }
        void pause() override { owner->calls.push_back("pause"); }
        void resume() override { owner->calls.push_back("resume"); }
        void dispose() override {}
        RecordingPlayback* owner;
    };
};

}  // namespace th::test
