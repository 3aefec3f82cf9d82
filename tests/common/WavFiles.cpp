/*
 * Builds and inspects WAV files for tests through libsndfile. A sine tone is computed as floats
 * and written in whatever format and rate are asked for. The header facts and 16-bit samples are
 * then read back, and toneBytes returns a tone file's raw bytes after removing the file. Each
 * handle is held by a unique_ptr whose deleter calls sf_close, so every return path closes the
 * file.
 */
#include "WavFiles.h"

#include <QFile>

#include <sndfile.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace dw::test {

namespace {
struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;
} // namespace

void writeTone(const QString& path, int format, int rate, int channels, long long frames, double frequency)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SndFile out(sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info));
    // When libsndfile cannot open the file for writing nothing is written and nothing is reported.
    if (!out)
        return;
    // Frames are interleaved: frame f of channel c sits at f * channels + c.
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    for (long long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[f * channels + c] = float(0.5 * std::sin(2 * std::numbers::pi * frequency * f / rate));
    sf_writef_float(out.get(), samples.data(), frames);
}

WavInfo readWavInfo(const QString& path)
{
    SF_INFO info{};
    SndFile in(sf_open(path.toLocal8Bit().constData(), SFM_READ, &info));
    if (!in)
        return {};
    // On a failed open every field stays 0, which readers tell apart by format 0.
    return {info.frames, info.samplerate, info.channels, info.format};
}

std::vector<short> readSamples(const QString& path)
{
    SF_INFO info{};
    SndFile in(sf_open(path.toLocal8Bit().constData(), SFM_READ, &info));
    if (!in)
        return {};
    std::vector<short> samples(static_cast<size_t>(info.frames * info.channels));
    // libsndfile converts whatever the file stores into 16-bit values.
    sf_readf_short(in.get(), samples.data(), info.frames);
    return samples;
}

QByteArray toneBytes(const QString& folder, int frames, double frequency)
{
    const QString path = folder + QStringLiteral("/tone.wav");
    // 8000 frames make one second of tone at this rate.
    writeTone(path, SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, frames, frequency);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.remove();
    return bytes;
}

} // namespace dw::test
