#pragma once
// Listening to a message inside the program: the audio a restore would send (parts in join order,
// the beep between them), decoded to PCM, played through an AudioPlayer. The message's files are
// taken into a private temporary folder: TEMPMsgs and the compound file stay as the documented
// procedures left them.

#include "backup/MessageAudio.h"
#include "components/AudioPlayer.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;

namespace dw {

// The message's audio decoded; no frames when the backup holds none of its files. Throws
// std::runtime_error naming a file that could not be decoded.
PcmAudio prepareMessageAudio(const BackupAudioSource& source, const QString& objectId);

// "m:ss"
QString playTimeText(long long frames, int rate);

// The small player window: what is playing, play/pause, stop, position and duration.
class frmPlayMessage : public QDialog {
public:
    frmPlayMessage(std::unique_ptr<AudioPlayer> player, QWidget* parent);
    ~frmPlayMessage() override;

    // Plays the audio from the start under the caption. False with the reason when it cannot be
    // played (no audio output); the window then stays as it was.
    bool start(const PcmAudio& audio, const QString& caption, QString& error);
    void playPause();
    void stop();

    QLabel* lblCaption;
    QPushButton* cmdPlayPause;
    QPushButton* cmdStop;
    QSlider* sliderPosition;
    QLabel* lblTime;

private:
    void refresh();

    std::unique_ptr<AudioPlayer> m_player;
    PcmAudio m_audio;
    bool m_paused = false;
    QTimer m_tick;
};

} // namespace dw
