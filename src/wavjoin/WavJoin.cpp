#include "wavjoin/WavJoin.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

namespace dw {

namespace {

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

struct ResamplerDeleter {
    void operator()(SRC_STATE* s) const { src_delete(s); }
};
using Resampler = std::unique_ptr<SRC_STATE, ResamplerDeleter>;

constexpr sf_count_t BlockFrames = 4096;

struct Input {
    std::string path;
    SndFile file;
    SF_INFO info{};
};

// Receives interleaved frames in the output's channel count.
using FrameSink = std::function<void(const float* samples, sf_count_t frames)>;

std::vector<Input> openInputs(const std::vector<std::string>& paths)
{
    if (paths.empty())
        throw std::runtime_error("nothing to join");
    std::vector<Input> inputs;
    for (const std::string& path : paths) {
        Input in;
        in.path = path;
        in.file.reset(sf_open(path.c_str(), SFM_READ, &in.info));
        if (!in.file)
            throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
        // The resampler converts within a ratio of 256 either way; a rate beyond that (only a
        // damaged header claims one) would make it refuse, after the output buffer had been sized
        // for the claimed ratio.
        if (!inputs.empty() && in.info.samplerate != inputs.front().info.samplerate
            && !src_is_valid_ratio(static_cast<double>(inputs.front().info.samplerate) / in.info.samplerate))
            throw std::runtime_error("cannot join " + path + ": its sample rate of " + std::to_string(in.info.samplerate)
                                     + " Hz cannot be converted to " + std::to_string(inputs.front().info.samplerate) + " Hz");
        inputs.push_back(std::move(in));
    }
    return inputs;
}

// Frames of `from` channels as frames of `to` channels: equal counts pass unchanged, otherwise each
// frame is averaged to mono and the mono value fills every output channel.
std::vector<float> remapChannels(std::vector<float> samples, int from, int to)
{
    if (from == to)
        return samples;
    const size_t frames = samples.size() / from;
    std::vector<float> out(frames * to);
    for (size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < from; ++c)
            sum += samples[f * from + c];
        for (int c = 0; c < to; ++c)
            out[f * to + c] = sum / from;
    }
    return out;
}

// Hands one input to the sink, converting channels and rate on the way.
void append(Input& in, int outRate, int outChannels, const FrameSink& sink)
{
    const int inChannels = in.info.channels;
    Resampler resampler;
    double ratio = 1.0;
    if (in.info.samplerate != outRate) {
        int error = 0;
        resampler.reset(src_new(SRC_SINC_FASTEST, outChannels, &error));
        if (!resampler)
            throw std::runtime_error(std::string("cannot resample: ") + src_strerror(error));
        ratio = static_cast<double>(outRate) / in.info.samplerate;
    }

    std::vector<float> block(BlockFrames * inChannels);
    std::vector<float> converted;
    bool endOfInput = false;
    while (!endOfInput) {
        const sf_count_t got = sf_readf_float(in.file.get(), block.data(), BlockFrames);
        if (got < 0 || sf_error(in.file.get()) != SF_ERR_NO_ERROR)
            throw std::runtime_error("cannot read " + in.path + ": " + sf_strerror(in.file.get()));
        endOfInput = got < BlockFrames;
        const std::vector<float> samples =
            remapChannels(std::vector<float>(block.begin(), block.begin() + got * inChannels), inChannels, outChannels);
        if (!resampler) {
            if (got > 0)
                sink(samples.data(), got);
            continue;
        }
        // Feed the block; at the end of the input keep draining until the resampler is empty.
        SRC_DATA data{};
        // libsamplerate skips the end-of-input flush when data_in is null, as it is for an empty last
        // block (an input that ends exactly on a block), and the converter's tail would be lost.
        data.data_in = samples.empty() ? block.data() : samples.data();
        data.input_frames = static_cast<long>(got);
        data.src_ratio = ratio;
        data.end_of_input = endOfInput ? 1 : 0;
        converted.resize(static_cast<size_t>((got + 64) * ratio + 64) * outChannels);
        do {
            data.data_out = converted.data();
            data.output_frames = static_cast<long>(converted.size() / outChannels);
            if (const int error = src_process(resampler.get(), &data))
                throw std::runtime_error(std::string("cannot resample: ") + src_strerror(error));
            if (data.output_frames_gen > 0)
                sink(converted.data(), data.output_frames_gen);
            data.data_in += data.input_frames_used * outChannels;
            data.input_frames -= data.input_frames_used;
        } while (data.input_frames > 0 || (endOfInput && data.output_frames_gen > 0));
    }
}

void joinInto(std::vector<Input>& inputs, int outRate, int outChannels, const FrameSink& sink)
{
    for (Input& in : inputs)
        append(in, outRate, outChannels, sink);
}

// The first input's encoding in a WAV container. Signed 8-bit (AIFF's) is unsigned in WAV; an
// encoding WAV cannot hold at all becomes 16-bit PCM.
SF_INFO wavInfoFor(const SF_INFO& first)
{
    SF_INFO info{};
    info.samplerate = first.samplerate;
    info.channels = first.channels;
    int encoding = first.format & SF_FORMAT_SUBMASK;
    if (encoding == SF_FORMAT_PCM_S8)
        encoding = SF_FORMAT_PCM_U8;
    info.format = SF_FORMAT_WAV | encoding;
    if (!sf_format_check(&info))
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    return info;
}

} // namespace

void joinWavFiles(const std::vector<std::string>& inputPaths, const std::string& outPath)
{
    std::vector<Input> inputs = openInputs(inputPaths);
    SF_INFO outInfo = wavInfoFor(inputs.front().info);
    // Written beside the target and renamed at the end, so a reader never sees half a file.
    const std::string partPath = outPath + ".part";
    {
        SndFile out(sf_open(partPath.c_str(), SFM_WRITE, &outInfo));
        if (!out)
            throw std::runtime_error("cannot create " + outPath + ": " + sf_strerror(nullptr));
        sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
        try {
            joinInto(inputs, outInfo.samplerate, outInfo.channels, [&](const float* samples, sf_count_t frames) {
                if (sf_writef_float(out.get(), samples, frames) != frames)
                    throw std::runtime_error("cannot write " + outPath + ": " + sf_strerror(out.get()));
            });
        } catch (...) {
            out.reset();
            std::filesystem::remove(partPath);
            throw;
        }
    }
    std::error_code error;
    std::filesystem::rename(partPath, outPath, error);
    if (error) {
        std::filesystem::remove(partPath);
        throw std::runtime_error("cannot create " + outPath + ": " + error.message());
    }
}

PcmAudio joinToPcm(const std::vector<std::string>& inputPaths)
{
    std::vector<Input> inputs = openInputs(inputPaths);
    PcmAudio audio;
    audio.rate = inputs.front().info.samplerate;
    audio.channels = inputs.front().info.channels;
    // libsndfile's float scale is 1/32768 of a 16-bit sample, so 16-bit and G.711 inputs come back
    // exactly as their 16-bit reading.
    joinInto(inputs, audio.rate, audio.channels, [&](const float* samples, sf_count_t frames) {
        for (sf_count_t i = 0; i < frames * audio.channels; ++i)
            audio.samples.push_back(static_cast<short>(std::clamp(std::lrint(samples[i] * 32768.0f), -32768L, 32767L)));
    });
    return audio;
}

bool readAudioInfo(const std::string& path, AudioFileInfo& info)
{
    SF_INFO sf{};
    const SndFile file(sf_open(path.c_str(), SFM_READ, &sf));
    if (!file || sf.channels < 1 || sf.samplerate < 1)
        return false;
    info.wav = (sf.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
    info.frames = sf.frames;
    info.rate = sf.samplerate;
    return true;
}

} // namespace dw
