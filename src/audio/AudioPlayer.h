#pragma once
// Playing decoded audio through the computer's sound output (Qt Multimedia's audio sink), behind a
// small interface so that the rest of the program never meets the multimedia library (it is the only
// file that links it).

#include "wavjoin/WavJoin.h"

#include <QString>

#include <memory>

namespace dw {

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Starts playing the audio from its beginning. False, with a sentence for the user in error,
    // when there is no audio output or it refuses the audio; nothing plays then and nothing waits.
    virtual bool play(const PcmAudio& audio, QString& error) = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void stop() = 0;
    // Frames played so far.
    virtual long long position() const = 0;
    // True from play until the audio has ended or stop was called.
    virtual bool isActive() const = 0;
};

// The player on the default audio output of this computer.
std::unique_ptr<AudioPlayer> makeSystemAudioPlayer();

} // namespace dw
