#include "AppTool.h"
#include "WavFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <sndfile.h>

#include <gtest/gtest.h>

namespace dw::test {
namespace {

constexpr int MuLaw = SF_FORMAT_WAV | SF_FORMAT_ULAW;
constexpr int Pcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int AiffPcm16 = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
constexpr int AiffPcmS8 = SF_FORMAT_AIFF | SF_FORMAT_PCM_S8;
constexpr int PcmU8 = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;

ToolRun wavcat(const QStringList& arguments)
{
    return runAppTool(QStringLiteral("wavcat"), arguments, 30000);
}

struct Part {
    int format;
    int rate;
    int channels;
    long long frames;
};

class Wavcat : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList writeParts(const std::vector<Part>& parts)
    {
        QStringList paths;
        for (size_t i = 0; i < parts.size(); ++i) {
            paths << path(QStringLiteral("in%1.wav").arg(i + 1));
            writeTone(paths.back(), parts[i].format, parts[i].rate, parts[i].channels, parts[i].frames, 400.0 + 200 * i);
        }
        return paths;
    }
    QTemporaryDir dir;
};

TEST_F(Wavcat, JoinsSameFormatPartsSampleForSample)
{
    const QStringList inputs = writeParts({{MuLaw, 8000, 1, 8000}, {MuLaw, 8000, 1, 2400}, {MuLaw, 8000, 1, 4001}});
    const ToolRun run = wavcat(inputs + QStringList{path("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    const WavInfo out = readWavInfo(path("out.wav"));
    EXPECT_EQ(out.format, MuLaw);
    EXPECT_EQ(out.rate, 8000);
    EXPECT_EQ(out.channels, 1);
    std::vector<short> expected;
    for (const QString& input : inputs) {
        const auto samples = readSamples(input);
        expected.insert(expected.end(), samples.begin(), samples.end());
    }
    EXPECT_EQ(readSamples(path("out.wav")), expected);
    EXPECT_FALSE(QFile::exists(path("out.wav.part")));
}

TEST_F(Wavcat, ConvertsOtherFormatsToTheFirstOnes)
{
    const struct {
        std::vector<Part> parts;
        WavInfo expected; // frames of the joined output
    } cases[] = {
        // PCM first: a mu-law part and a 16 kHz stereo part (resampled, mixed down) follow it.
        {{{Pcm16, 8000, 1, 8000}, {MuLaw, 8000, 1, 4000}, {Pcm16, 16000, 2, 16000}}, {8000 + 4000 + 8000, 8000, 1, Pcm16}},
        // Mu-law first: an 11025 Hz PCM part is resampled to 8 kHz.
        {{{MuLaw, 8000, 1, 800}, {Pcm16, 11025, 1, 11025}, {MuLaw, 8000, 1, 800}}, {800 + 8000 + 800, 8000, 1, MuLaw}},
        // Stereo 16 kHz first: mono 8 kHz parts are upsampled and spread over both channels.
        {{{Pcm16, 16000, 2, 1600}, {MuLaw, 8000, 1, 8000}, {Pcm16, 16000, 2, 1600}}, {1600 + 16000 + 1600, 16000, 2, Pcm16}},
        // A resampled part that ends exactly on a read block: its last frames still come out.
        {{{MuLaw, 8000, 1, 800}, {Pcm16, 16000, 1, 8192}, {MuLaw, 8000, 1, 800}}, {800 + 4096 + 800, 8000, 1, MuLaw}},
        // An AIFF first input: the output is still a WAV file, in its encoding and rate.
        {{{AiffPcm16, 11025, 1, 1100}, {MuLaw, 8000, 1, 800}, {AiffPcm16, 11025, 1, 1100}}, {1100 + 1102 + 1100, 11025, 1, Pcm16}},
        // AIFF's signed 8-bit samples are unsigned in a WAV file.
        {{{AiffPcmS8, 8000, 1, 800}, {MuLaw, 8000, 1, 800}, {MuLaw, 8000, 1, 800}}, {800 + 800 + 800, 8000, 1, PcmU8}},
    };
    for (const auto& c : cases) {
        const QStringList inputs = writeParts(c.parts);
        QFile::remove(path("out.wav"));
        const ToolRun run = wavcat(inputs + QStringList{path("out.wav")});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const WavInfo out = readWavInfo(path("out.wav"));
        EXPECT_EQ(out.format, c.expected.format);
        EXPECT_EQ(out.rate, c.expected.rate);
        EXPECT_EQ(out.channels, c.expected.channels);
        // The resampler may round the converted part by a frame.
        EXPECT_NEAR(double(out.frames), double(c.expected.frames), 2.0);
    }
}

TEST_F(Wavcat, FailsClearlyWithoutLeavingAnOutput)
{
    const QStringList inputs = writeParts({{MuLaw, 8000, 1, 800}, {MuLaw, 8000, 1, 800}});
    QFile text(path("notes.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not audio at all\n");
    text.close();

    const struct {
        QStringList arguments;
        QString errorContains;
    } cases[] = {
        {{inputs[0], path("missing.wav"), inputs[1], path("out.wav")}, QStringLiteral("missing.wav")},
        {{inputs[0], inputs[1], path("notes.wav"), path("out.wav")}, QStringLiteral("notes.wav")},
        {{inputs[0], inputs[1], inputs[0], path("no-such-folder/out.wav")}, QStringLiteral("cannot create")},
        {{inputs[0], inputs[1], path("out.wav")}, QStringLiteral("usage: wavcat IN1 IN2 IN3 OUT")},
    };
    for (const auto& c : cases) {
        const ToolRun run = wavcat(c.arguments);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.errors.contains(c.errorContains)) << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(path("out.wav")));
        EXPECT_FALSE(QFile::exists(path("out.wav.part")));
    }
}

} // namespace
} // namespace dw::test
