/*
 * Tests the WAV joining functions on real files written into a temporary directory for each test.
 * The fixture's tone helper writes a mono tone and returns its path, so each test first builds its
 * inputs on disk. A test then either compares the joined samples with the inputs read back one by
 * one, or checks that a bad input raises std::runtime_error naming that file.
 */
#include "wavjoin/WavJoin.h"

#include "WavFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace dw::test {
namespace {

class WavJoinInMemory : public ::testing::Test {
protected:
    // Writes the file under the fixture's directory with the given libsndfile format, rate, frame
    // count and frequency, always with one channel, and returns its path as the std::string the
    // join functions take.
    std::string tone(const QString& name, int format, int rate, long long frames, double frequency)
    {
        writeTone(dir.filePath(name), format, rate, 1, frames, frequency);
        return dir.filePath(name).toStdString();
    }
    // QTemporaryDir removes itself and its contents when the fixture is destroyed, so each test
    // starts from an empty directory.
    QTemporaryDir dir;
};

TEST_F(WavJoinInMemory, GivesTheSamplesOfEveryPartInOrder)
{
    // Mixes mu-law and 16-bit PCM inputs at one rate, so the join has to decode both encodings
    // into the same sample form.
    const std::vector<std::string> parts = {
        tone("a.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1200, 400),
        tone("beep.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 300, 1000),
        tone("b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 777, 600),
    };
    const PcmAudio audio = joinToPcm(parts);
    EXPECT_EQ(audio.rate, 8000);
    EXPECT_EQ(audio.channels, 1);
    std::vector<short> expected;
    for (const std::string& part : parts) {
        const std::vector<short> samples = readSamples(QString::fromStdString(part));
        expected.insert(expected.end(), samples.begin(), samples.end());
    }
    // The expected value is the plain concatenation of each input read back alone, so any
    // reordering or change of a sample fails here.
    EXPECT_EQ(audio.samples, expected);
    // 1200 + 300 + 777 = 2277 frames, with one sample per frame since the output is mono.
    EXPECT_EQ(audio.frames(), 1200 + 300 + 777);
}

TEST_F(WavJoinInMemory, NamesTheInputItCannotRead)
{
    const std::string good = tone("a.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 100, 400);
    const std::string missing = dir.filePath("missing.wav").toStdString();
    try {
        joinToPcm({good, missing});
        FAIL() << "a missing input must not join";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.wav"), std::string::npos) << e.what();
    }
    // An empty input list is an error too, not an empty result.
    EXPECT_THROW(joinToPcm({}), std::runtime_error);
}

// A damaged header may claim any rate; one the resampler cannot reach from the output's rate is
// refused by name before anything is sized or written for it.
TEST_F(WavJoinInMemory, RefusesARateTooFarFromTheOutputs)
{
    const std::string first = tone("a.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 100, 400);
    // One rate far above 8000 Hz and one far below it; SCOPED_TRACE tags any failure with the rate
    // being tried.
    for (const int rate : {4000000, 8}) {
        SCOPED_TRACE(rate);
        const std::string odd = tone("odd.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 50, 1);
        const std::string out = dir.filePath("joined.wav").toStdString();
        try {
            joinWavFiles({first, odd}, out);
            FAIL() << "an input of " << rate << " Hz must not join with one of 8000 Hz";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("odd.wav"), std::string::npos) << e.what();
        }
        // A refused join must leave no partial output file behind.
        EXPECT_FALSE(QFile::exists(dir.filePath("joined.wav")));
        EXPECT_THROW(joinToPcm({first, odd}), std::runtime_error);
        // The other way round the odd file decides the output's rate and the 8 kHz part is refused.
        EXPECT_THROW(joinToPcm({odd, first}), std::runtime_error);
    }
}

} // namespace
} // namespace dw::test
