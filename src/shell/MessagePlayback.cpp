/*
 * Turns a message's backed-up parts into PCM audio and plays it in a small dialog.
 * prepareMessageAudio extracts the parts into a temporary folder, then joins and decodes them.
 * frmPlayMessage keeps the audio it was started with, so Play can restart it after an end or a
 * stop. A 100 ms timer calls refresh, which moves the slider and the time label while the player
 * is active or paused and stops the timer once it is neither.
 */
#include "shell/MessagePlayback.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace dw {

PcmAudio prepareMessageAudio(const BackupAudioSource& source, const QString& objectId)
{
    // QTemporaryDir removes the folder when scratch goes out of scope, which happens only after
    // joinToPcm has read the files.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("cannot make a temporary folder: " + scratch.errorString().toStdString());
    const QStringList parts = extractMessageParts(source, objectId, scratch.path());
    // When no part was extracted, the result is a default PcmAudio with no frames.
    if (parts.isEmpty())
        return {};
    return joinToPcm(joinInputs(source, parts));
}

QString playTimeText(long long frames, int rate)
{
    // Only whole seconds count: 2,646,000 frames at 44,100 Hz is 60 s, shown as "1:00", and 95 s
    // shows as "1:35". A rate of 0 or less shows "0:00".
    const long long seconds = rate > 0 ? frames / rate : 0;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

frmPlayMessage::frmPlayMessage(std::unique_ptr<AudioPlayer> player, QWidget* parent)
    : QDialog(parent), m_player(std::move(player))
{
    setObjectName(QStringLiteral("frmPlayMessage"));
    setWindowTitle(QStringLiteral("Play message"));
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    cmdPlayPause = new QPushButton(QStringLiteral("&Pause"), this);
    cmdPlayPause->setObjectName(QStringLiteral("cmdPlayPause"));
    cmdStop = new QPushButton(QStringLiteral("&Stop"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    sliderPosition = new QSlider(Qt::Horizontal, this);
    sliderPosition->setObjectName(QStringLiteral("sliderPosition"));
    sliderPosition->setEnabled(false); // shows the position; the audio is played from its start
    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(cmdPlayPause);
    controls->addWidget(cmdStop);
    controls->addWidget(sliderPosition, 1);
    controls->addWidget(lblTime);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblCaption);
    layout->addLayout(controls);
    resize(480, sizeHint().height());

    m_tick.setInterval(100);
    connect(&m_tick, &QTimer::timeout, this, &frmPlayMessage::refresh);
    connect(cmdPlayPause, &QPushButton::clicked, this, &frmPlayMessage::playPause);
    connect(cmdStop, &QPushButton::clicked, this, &frmPlayMessage::stop);
    // Closing the dialog by any route stops the player and the timer.
    connect(this, &QDialog::finished, this, &frmPlayMessage::stop);
}

frmPlayMessage::~frmPlayMessage() = default;

bool frmPlayMessage::start(const PcmAudio& audio, const QString& caption, QString& error)
{
    // The player is tried before any state changes, so on failure the previous audio, caption and
    // slider stay as they were.
    if (!m_player->play(audio, error))
        return false;
    m_audio = audio;
    m_paused = false;
    lblCaption->setText(caption);
    // The range is capped at INT_MAX because QSlider takes an int while the frame count is a long
    // long.
    sliderPosition->setRange(0, int(std::min<long long>(audio.frames(), INT_MAX)));
    m_tick.start();
    refresh();
    return true;
}

void frmPlayMessage::playPause()
{
    if (!m_player->isActive() && !m_paused) {
        // Ended or stopped: play again from the start.
        QString error;
        if (m_player->play(m_audio, error))
            m_tick.start();
        else
            lblCaption->setText(error);
    } else {
        // refresh counts a paused player as playing through m_paused, so the position and the
        // "Play" label stay shown during a pause.
        m_paused = !m_paused;
        m_player->setPaused(m_paused);
    }
    refresh();
}

void frmPlayMessage::stop()
{
    m_player->stop();
    m_paused = false;
    m_tick.stop();
    refresh();
}

void frmPlayMessage::refresh()
{
    const bool playing = m_player->isActive() || m_paused;
    // The position is capped at the audio's length, and it is 0 once neither playing nor paused.
    const long long position = playing ? std::min(m_player->position(), m_audio.frames()) : 0;
    sliderPosition->setValue(int(std::min<long long>(position, INT_MAX)));
    lblTime->setText(playTimeText(position, m_audio.rate) + QStringLiteral(" / ") +
                     playTimeText(m_audio.frames(), m_audio.rate));
    cmdPlayPause->setText(playing && !m_paused ? QStringLiteral("&Pause") : QStringLiteral("&Play"));
    if (!playing)
        m_tick.stop();
}

} // namespace dw
