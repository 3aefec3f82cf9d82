// wavcat IN1 IN2 IN3 OUT
// Writes one WAV file holding the audio of the three inputs in order, in the first input's format
// (encoding, rate, channels). Inputs of another rate are resampled; other channel counts are mixed
// down to mono and spread over the output's channels. The output appears only when it is complete.

#include <samplerate.h>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
    SndFile file;
    SF_INFO info{};
};

Input openInput(const std::string& path)
{
    Input in;
    in.file.reset(sf_open(path.c_str(), SFM_READ, &in.info));
    if (!in.file)
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    return in;
}

// Frames of `from` channels as frames of `to` channels: equal counts pass unchanged, otherwise each
// frame is averaged to mono and the mono value fills every output channel.
std::vector<float> remapChannels(const std::vector<float>& samples, int from, int to)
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

void writeAll(SNDFILE* out, const std::vector<float>& samples, int channels, const std::string& outPath)
{
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
    if (frames > 0 && sf_writef_float(out, samples.data(), frames) != frames)
        throw std::runtime_error("cannot write " + outPath + ": " + sf_strerror(out));
}

// Copies one input into the output, converting channels and rate on the way.
void append(Input& in, SNDFILE* out, const SF_INFO& outInfo, const std::string& inPath, const std::string& outPath)
{
    const int inChannels = in.info.channels;
    const int outChannels = outInfo.channels;
    Resampler resampler;
    double ratio = 1.0;
    if (in.info.samplerate != outInfo.samplerate) {
        int error = 0;
        resampler.reset(src_new(SRC_SINC_FASTEST, outChannels, &error));
        if (!resampler)
            throw std::runtime_error(std::string("cannot resample: ") + src_strerror(error));
        ratio = static_cast<double>(outInfo.samplerate) / in.info.samplerate;
    }

    std::vector<float> block(BlockFrames * inChannels);
    std::vector<float> converted;
    bool endOfInput = false;
    while (!endOfInput) {
        const sf_count_t got = sf_readf_float(in.file.get(), block.data(), BlockFrames);
        if (got < 0 || sf_error(in.file.get()) != SF_ERR_NO_ERROR)
            throw std::runtime_error("cannot read " + inPath + ": " + sf_strerror(in.file.get()));
        endOfInput = got < BlockFrames;
        std::vector<float> samples(block.begin(), block.begin() + got * inChannels);
        samples = remapChannels(samples, inChannels, outChannels);
        if (!resampler) {
            writeAll(out, samples, outChannels, outPath);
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
            writeAll(out, std::vector<float>(converted.begin(), converted.begin() + data.output_frames_gen * outChannels),
                     outChannels, outPath);
            data.data_in += data.input_frames_used * outChannels;
            data.input_frames -= data.input_frames_used;
        } while (data.input_frames > 0 || (endOfInput && data.output_frames_gen > 0));
    }
}

void join(const std::vector<std::string>& inputs, const std::string& outPath)
{
    std::vector<Input> opened;
    for (const std::string& path : inputs)
        opened.push_back(openInput(path));

    SF_INFO outInfo{};
    outInfo.samplerate = opened.front().info.samplerate;
    outInfo.channels = opened.front().info.channels;
    outInfo.format = opened.front().info.format;
    // Written beside the target and renamed at the end, so a reader never sees half a file.
    const std::string partPath = outPath + ".part";
    {
        SndFile out(sf_open(partPath.c_str(), SFM_WRITE, &outInfo));
        if (!out)
            throw std::runtime_error("cannot create " + outPath + ": " + sf_strerror(nullptr));
        sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
        try {
            for (size_t i = 0; i < opened.size(); ++i)
                append(opened[i], out.get(), outInfo, inputs[i], outPath);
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: wavcat IN1 IN2 IN3 OUT\n"
                             "Joins three WAV files into OUT, in the format of IN1.\n");
        return 2;
    }
    try {
        join({argv[1], argv[2], argv[3]}, argv[4]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wavcat: %s\n", e.what());
        return 1;
    }
    return 0;
}
