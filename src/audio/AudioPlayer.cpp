/*
 * Plays decoded audio through a Qt audio sink that pulls 16-bit samples from a QBuffer set to the
 * PcmAudio's samples. play stops any earlier playback, checks the default output and the format,
 * then fills the buffer and starts the sink. stop tears the sink down before closing the buffer,
 * and position turns the sink's processed microseconds into frames with the rate kept from play.
 */
#include "audio/AudioPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace dw {

namespace {

class SinkPlayer : public AudioPlayer {
public:
    ~SinkPlayer() override { stop(); }

    bool play(const PcmAudio& audio, QString& error) override
    {
        // A second play starts from the beginning: the earlier sink goes before the buffer it
        // reads is refilled.
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            error = QStringLiteral("This computer has no audio output, so the message cannot be played here. Export "
                                   "it or extract it to listen to it elsewhere.");
            return false;
        }
        QAudioFormat format;
        format.setSampleRate(audio.rate);
        format.setChannelCount(audio.channels);
        format.setSampleFormat(QAudioFormat::Int16);
        // Both refusals come before the buffer or a sink is touched, so nothing is left open or
        // playing.
        if (!device.isFormatSupported(format)) {
            error = QStringLiteral("The audio output %1 cannot play %2 Hz audio with %3 channel(s).")
                        .arg(device.description())
                        .arg(audio.rate)
                        .arg(audio.channels);
            return false;
        }
        // Kept for position: at 8000 Hz, 1.5 s processed (1500000 µs) gives 1500000 * 8000 /
        // 1000000 = 12000 frames.
        m_rate = audio.rate;
        m_buffer.setData(reinterpret_cast<const char*>(audio.samples.data()),
                         qsizetype(audio.samples.size() * sizeof(short)));
        m_buffer.open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_sink->start(&m_buffer);
        // A sink that fails to start is torn down through stop, so isActive is false and nothing
        // waits for it.
        if (m_sink->error() != QAudio::NoError) {
            error = QStringLiteral("The audio output %1 refused to play.").arg(device.description());
            stop();
            return false;
        }
        return true;
    }

    void setPaused(bool paused) override
    {
        // Without a sink (before play, after stop or after a refused play) pausing does nothing.
        if (!m_sink)
            return;
        if (paused)
            m_sink->suspend();
        else
            m_sink->resume();
    }

    void stop() override
    {
        if (m_sink)
            m_sink->stop();
        // The sink is released before the buffer is closed, since it reads from the buffer until
        // stopped.
        m_sink.reset();
        m_buffer.close();
    }

    long long position() const override
    {
        return m_sink ? m_sink->processedUSecs() * m_rate / 1000000 : 0;
    }

    bool isActive() const override
    {
        // Idle: the sink has played everything it was given.
        return m_sink && m_sink->state() != QAudio::StoppedState && m_sink->state() != QAudio::IdleState;
    }

private:
    // Declared before m_sink, so the sink is destroyed before the buffer it reads.
    QBuffer m_buffer;
    std::unique_ptr<QAudioSink> m_sink;
    int m_rate = 0;
};

} // namespace

std::unique_ptr<AudioPlayer> makeSystemAudioPlayer()
{
    return std::make_unique<SinkPlayer>();
}

} // namespace dw
