// makebeep OUT: writes a short 1 kHz tone as an 8 kHz mono G.711 mu-law WAV file.

#include <sndfile.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

namespace {
struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

constexpr int Rate = 8000;
constexpr int Frames = Rate * 3 / 10;  // 300 ms
constexpr int RampFrames = Rate / 100; // 10 ms fade in and out, so the tone does not click
constexpr double Frequency = 1000.0;
constexpr double Level = 0.4;
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makebeep OUT\n");
        return 2;
    }
    std::vector<float> tone(Frames);
    for (int i = 0; i < Frames; ++i) {
        const double ramp = std::min({1.0, double(i) / RampFrames, double(Frames - 1 - i) / RampFrames});
        tone[i] = float(Level * ramp * std::sin(2 * std::numbers::pi * Frequency * i / Rate));
    }
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_ULAW;
    std::unique_ptr<SNDFILE, SndFileCloser> out(sf_open(argv[1], SFM_WRITE, &info));
    if (!out || sf_writef_float(out.get(), tone.data(), Frames) != Frames) {
        std::fprintf(stderr, "makebeep: cannot write %s: %s\n", argv[1], sf_strerror(out.get()));
        return 1;
    }
    return 0;
}
