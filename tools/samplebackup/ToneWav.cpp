/*
 * Makes voice-like test audio entirely in memory. A sample buffer is filled with fading sine
 * syllables and pauses, whose lengths and frequencies come from a small generator seeded per call.
 * libsndfile then encodes the buffer through virtual I/O callbacks that all act on one MemoryFile,
 * a byte array with a cursor. Closing the handle writes the final header, after which the bytes
 * are returned.
 */
#include "ToneWav.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace sample {

namespace {

constexpr int Rate = 8000;

// libsndfile writing into a growing byte array.
struct MemoryFile {
    QByteArray bytes;
    sf_count_t position = 0;
};

sf_count_t length(void* user)
{
    return static_cast<MemoryFile*>(user)->bytes.size();
}
// Moves the cursor without growing the array; a negative target is clamped to 0, and a position
// past the end is allowed and filled by a later write.
sf_count_t seek(sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : f->bytes.size();
    f->position = std::max<sf_count_t>(0, base + offset);
    return f->position;
}
// Copies at most the bytes left after the cursor, and none when the cursor is past the end.
sf_count_t read(void* out, sf_count_t count, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(count, f->bytes.size() - f->position));
    std::memcpy(out, f->bytes.constData() + f->position, size_t(n));
    f->position += n;
    return n;
}
// Grows the array when a write reaches past its end; writes always succeed in full.
sf_count_t write(const void* in, sf_count_t count, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    if (f->position + count > f->bytes.size())
        f->bytes.resize(f->position + count);
    std::memcpy(f->bytes.data() + f->position, in, size_t(count));
    f->position += count;
    return count;
}
sf_count_t tell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

struct SndFileClose {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

// One period of a 1 Hz sine at the sample rate: tone i of frequency f is table[(i * f) % Rate].
const std::vector<float>& sineTable()
{
    // Built once on first use and shared by every later call.
    static const std::vector<float> table = [] {
        std::vector<float> t(Rate);
        for (int k = 0; k < Rate; ++k)
            t[k] = float(std::sin(2 * std::numbers::pi * k / Rate));
        return t;
    }();
    return table;
}

} // namespace

QByteArray toneWav(WavCoding coding, qint64 bytes, std::uint32_t seed)
{
    const int bytesPerFrame = coding == WavCoding::MuLaw ? 1 : 2;
    // At least one frame, so a budget of 0 or 1 byte still gives a valid file.
    const qint64 frames = std::max<qint64>(1, bytes / bytesPerFrame);
    std::vector<float> samples(static_cast<size_t>(frames));
    const std::vector<float>& sine = sineTable();
    // Each seed starts its own linear congruential sequence, so the parts of one message sound
    // different.
    std::uint32_t state = seed * 2654435761u + 1;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    qint64 i = 0;
    while (i < frames) {
        // A syllable of 80-250 ms at 200-900 Hz, then a short pause.
        const qint64 tone = Rate * (80 + qint64(next() % 170)) / 1000;
        const qint64 pause = Rate * (20 + qint64(next() % 60)) / 1000;
        const qint64 frequency = 200 + next() % 700;
        for (qint64 k = 0; k < tone && i < frames; ++k, ++i) {
            // Fades over the first and last 80 frames (10 ms) of each syllable; syllables shorter
            // than that never reach full level.
            const float ramp = float(std::min<qint64>({k, tone - k, 80})) / 80.0f;
            // Since sin repeats every Rate steps, table[(k * f) % Rate] equals sin(2π·k·f/Rate),
            // the sample of an f Hz tone, without a call to sin per sample.
            samples[size_t(i)] = 0.4f * ramp * sine[size_t((k * frequency) % Rate)];
        }
        for (qint64 k = 0; k < pause && i < frames; ++k, ++i)
            samples[size_t(i)] = 0.0f;
    }

    MemoryFile file;
    // The callbacks are passed in the order of the SF_VIRTUAL_IO fields.
    SF_VIRTUAL_IO io{length, seek, read, write, tell};
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | (coding == WavCoding::MuLaw ? SF_FORMAT_ULAW : SF_FORMAT_PCM_16);
    std::unique_ptr<SNDFILE, SndFileClose> out(sf_open_virtual(&io, SFM_WRITE, &info, &file));
    if (!out || sf_writef_float(out.get(), samples.data(), frames) != frames)
        throw std::runtime_error(std::string("cannot encode audio: ") + sf_strerror(out.get()));
    out.reset(); // writes the final header sizes
    return file.bytes;
}

} // namespace sample
