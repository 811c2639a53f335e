/*
 * Shows how loud the incoming audio is beside a fixed threshold. listen registers a consumer with
 * the shared capture; each captured block is queued to the dialog's thread, where addSamples
 * reduces it to one percentage, hands it to the bar and rewrites the label. The level is held
 * twice, in the dialog for the label and in the bar for painting, and addSamples keeps the two in
 * step. It can also be fed directly, without listen.
 */
#include "engine/native/devices/MicrophoneCheck.h"

#include "platform/core/PerformanceCounter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace arvella {

// A horizontal bar of the level with a red line at the threshold.
class InputLevelMeter final : public QWidget
{
public:
    explicit InputLevelMeter(double threshold, QWidget* parent) : QWidget(parent), m_threshold(threshold)
    {
        setMinimumSize(300, 24);
    }
    void setLevel(double level)
    {
        m_level = level;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // One pixel is taken off the width and height because drawRect's outline runs one pixel
        // past the right and bottom of its rectangle and would be clipped there.
        const QRect frame = rect().adjusted(0, 0, -1, -1);
        painter.fillRect(frame, palette().base());
        // The clamp is needed because a sample of -32768 gives about 100.003 %. In a widget 300
        // pixels wide the frame is 299 wide, so a level of 50 fills int(149.5) = 149 pixels.
        const int filled = int(double(frame.width()) * std::clamp(m_level, 0.0, 100.0) / 100.0);
        painter.fillRect(QRect(frame.left(), frame.top(), filled, frame.height()),
                         m_level >= m_threshold ? QColor(0, 160, 0) : QColor(120, 120, 120));
        const int mark = frame.left() + int(double(frame.width()) * std::clamp(m_threshold, 0.0, 100.0) / 100.0);
        painter.setPen(QPen(Qt::red, 2));
        painter.drawLine(mark, frame.top(), mark, frame.bottom());
        painter.setPen(palette().text().color());
        painter.drawRect(frame);
    }

private:
    double m_threshold;
    double m_level = 0.0;
};

MicrophoneCheck::MicrophoneCheck(double thresholdPercent, QWidget* parent)
    : QDialog(parent), m_threshold(std::clamp(thresholdPercent, 0.0, 100.0))
{
    setObjectName(QStringLiteral("microphoneCheck"));
    setWindowTitle(QStringLiteral("Microphone Check"));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("Speak into the microphone. A voice should reach the red line, the "
                                           "voice key's threshold; silence should stay below it."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_meter = new InputLevelMeter(m_threshold, this);
    m_meter->setObjectName(QStringLiteral("levelMeter"));
    layout->addWidget(m_meter);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("levelLabel"));
    layout->addWidget(m_label);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    updateLabel();
}

MicrophoneCheck::~MicrophoneCheck()
{
    // Once the consumer is gone its sink is not called again; levels still queued for the dialog
    // go with it.
    if (m_capture)
        m_capture->removeConsumer(m_consumer);
}

bool MicrophoneCheck::listen(QString& failure)
{
    // The voice key's rate: the level is the one the voice key would judge.
    constexpr quint32 VoiceKeyRate = 20050;
    // A later call, such as a retry after a failed start, keeps the first registration. A second
    // one would deliver each block twice, and the destructor removes just one id.
    if (!m_capture) {
        m_capture = platform::sharedAudioCapture();
        m_consumer = m_capture->addConsumer(VoiceKeyRate, [this](const platform::CaptureBuffer& buffer) {
            // The capture's thread: the block goes to the dialog's.
            QMetaObject::invokeMethod(
                this, [this, buffer] { addSamples(buffer.samples.data(), buffer.samples.size()); },
                Qt::QueuedConnection);
        });
    }
    platform::AudioFailure problem;
    if (!m_capture->start(m_consumer, platform::clock().counts(), problem)) {
        failure = QStringLiteral("capture device %1: %2").arg(m_capture->name(), problem.detail);
        return false;
    }
    return true;
}

double MicrophoneCheck::blockLevel(const qint16* samples, qsizetype count)
{
    // Starting from 0 means that a block of positive samples, or an empty one, gives 0. For the
    // samples -8192 and 20000 the result is about 25.0, since the positive one turns negative here
    // and loses to the maximum.
    double level = 0.0;
    for (qsizetype i = 0; i < count; ++i)
        level = std::max(level, -double(samples[i]) * 100.0 / 32767.0);
    return level;
}

void MicrophoneCheck::addSamples(const qint16* samples, qsizetype count)
{
    // An empty block leaves the previous level on show instead of dropping it to 0.
    if (samples == nullptr || count <= 0)
        return;
    m_level = blockLevel(samples, count);
    m_meter->setLevel(m_level);
    updateLabel();
}

void MicrophoneCheck::updateLabel()
{
    // Only the text is rounded: a level of 29.96 against a threshold of 30 reads 30.0 without the
    // voice mark.
    m_label->setText(QStringLiteral("Level %1 % (threshold %2 %)%3")
                         .arg(m_level, 0, 'f', 1)
                         .arg(m_threshold, 0, 'f', 0)
                         .arg(reachesThreshold() ? QStringLiteral(": voice") : QString()));
}

} // namespace arvella
