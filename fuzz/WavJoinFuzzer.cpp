// wavcat's reading and joining: the input is an audio file. It is joined first (its format decides
// the output's) and last, around a valid separator beep, into a WAV file, and into memory.

#include "FuzzSupport.h"

#include "wavjoin/WavJoin.h"

#include <QFile>

#include <sndfile.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

std::string inputPath;
std::string beepPath;
std::string outPath;

// A short 8 kHz mono mu-law tone, the format of the beep between two parts of a message.
void writeBeep(const std::string& path)
{
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_ULAW;
    SNDFILE* beep = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!beep)
        std::abort();
    std::vector<short> tone(400);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = short((i / 8) % 2 ? 8000 : -8000);
    sf_write_short(beep, tone.data(), sf_count_t(tone.size()));
    sf_close(beep);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string scratch = dw::fuzz::scratchFolder().toStdString();
    inputPath = scratch + "/input";
    beepPath = scratch + "/beep.wav";
    outPath = scratch + "/joined.wav";
    writeBeep(beepPath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dw::fuzz::writeFile(QString::fromStdString(inputPath), dw::fuzz::bytesOf(data, size));
    const std::vector<std::string> parts{inputPath, beepPath, inputPath};
    try {
        dw::joinWavFiles(parts, outPath);
        // What was written is a WAV file that reads back.
        SF_INFO info{};
        SNDFILE* joined = sf_open(outPath.c_str(), SFM_READ, &info);
        if (!joined || (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV)
            std::abort();
        sf_close(joined);
    } catch (const std::runtime_error&) {
        // An input that cannot be read is reported, and nothing is left behind.
        if (QFile::exists(QString::fromStdString(outPath)) || QFile::exists(QString::fromStdString(outPath + ".part")))
            std::abort();
    }
    try {
        const dw::PcmAudio audio = dw::joinToPcm(parts);
        if (audio.channels <= 0 || audio.samples.size() % size_t(audio.channels) != 0)
            std::abort();
    } catch (const std::runtime_error&) {
    }
    QFile::remove(QString::fromStdString(outPath));
    return 0;
}
