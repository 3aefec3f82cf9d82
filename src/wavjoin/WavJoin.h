#pragma once
// Joins audio files one after the other: the wavcat tool writes the result as a WAV file, playback
// and export take it in memory or as a file. Plain C++ on libsndfile and libsamplerate, so the tool
// links nothing else.

#include <string>
#include <vector>

namespace dw {

// Interleaved 16-bit samples.
struct PcmAudio {
    int rate = 0;
    int channels = 0;
    std::vector<short> samples;

    long long frames() const { return channels > 0 ? static_cast<long long>(samples.size()) / channels : 0; }
};

// Writes the inputs, in order, into one WAV file at outPath in the first input's sample encoding,
// rate and channels; a first input in another container (AIFF, ...) still gives a WAV file, and an
// encoding WAV cannot hold becomes 16-bit PCM. Inputs of another rate are resampled; other channel
// counts are mixed down to mono and spread over the output's channels. The output appears only
// when it is complete. Throws std::runtime_error naming the file that could not be read or written.
void joinWavFiles(const std::vector<std::string>& inputs, const std::string& outPath);

// The same join as 16-bit PCM in memory (rate and channels of the first input).
PcmAudio joinToPcm(const std::vector<std::string>& inputs);

// What an audio file holds, as the join reads it.
struct AudioFileInfo {
    bool wav = false; // a RIFF/WAVE file
    long long frames = 0;
    int rate = 0;
    double seconds() const { return rate > 0 ? static_cast<double>(frames) / rate : 0.0; }
};
// False when the join cannot read the file as audio.
bool readAudioInfo(const std::string& path, AudioFileInfo& info);

} // namespace dw
