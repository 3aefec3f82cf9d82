#pragma once
// Writing and reading small WAV files in tests (libsndfile).

#include <QByteArray>
#include <QString>

#include <vector>

namespace dw::test {

struct WavInfo {
    long long frames = 0;
    int rate = 0;
    int channels = 0;
    int format = 0; // libsndfile's SF_FORMAT_* bits; 0 when the file cannot be read
};

// Writes `frames` frames of a sine tone of the given frequency into every channel.
void writeTone(const QString& path, int format, int rate, int channels, long long frames, double frequency);
// The bytes of an 8 kHz mono mu-law tone, as a backup's audio part holds them (made in folder).
QByteArray toneBytes(const QString& folder, int frames, double frequency);
WavInfo readWavInfo(const QString& path);
// Every sample, interleaved, as 16-bit values.
std::vector<short> readSamples(const QString& path);

} // namespace dw::test
