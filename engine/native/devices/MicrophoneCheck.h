#pragma once

#include "platform/audio/IAudioCapture.h"

#include <QDialog>
#include <QString>
#include <QtGlobal>

#include <memory>

class QLabel;

namespace arvella {

class InputLevelMeter;

// The microphone check of the speech tools: the live level of the microphone's input beside the
// voice-key threshold, so that a researcher sees whether a voice reaches it. The level is the
// loudest negative swing of the latest audio in percent of full scale, as the voice key measures
// it (a sample s is at -s x 100 / 32767 %). Object names: "levelMeter", "levelLabel",
// "closeButton".
class MicrophoneCheck final : public QDialog
{
    Q_OBJECT

public:
    // thresholdPercent: the voice-key threshold to mark (0 to 100).
    explicit MicrophoneCheck(double thresholdPercent, QWidget* parent = nullptr);
    ~MicrophoneCheck() override;

    // Starts showing the level of the sound input (the run's shared capture, at the voice key's
    // rate) until the check closes; false, with the input's name and words in failure, when it
    // cannot be opened.
    bool listen(QString& failure);
    // Audio of the microphone (any rate, one channel, 16 bits): the level becomes this block's.
    void addSamples(const qint16* samples, qsizetype count);

    double level() const { return m_level; }
    double threshold() const { return m_threshold; }
    // Whether the latest level reaches the threshold.
    bool reachesThreshold() const { return m_level >= m_threshold; }

    // The level of a block of samples in percent of full scale (0 for none).
    static double blockLevel(const qint16* samples, qsizetype count);

private:
    void updateLabel();

    std::shared_ptr<platform::IAudioCapture> m_capture;
    platform::IAudioCapture::ConsumerId m_consumer = 0;
    double m_threshold;
    double m_level = 0.0;
    InputLevelMeter* m_meter = nullptr;
    QLabel* m_label = nullptr;
};

} // namespace arvella
