#pragma once

#include "engine/devices/InputDevice.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/model/Element.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace arvella {

class ARFont;
class CorrectResponseValues;
class ParallelPort;
class Response;
class ResponseFeedback;
class ValidResponseValues;
struct QuitCommand;

// The four summaries a block shows after it ends (/blockfeedback of a block or of the defaults).
struct BlockFeedback
{
    bool latency = false;
    bool medianLatency = false;
    bool correct = false;
    bool window = false;
};

// Where an element takes its responses from (/inputdevice): an InputDeviceType code, the port
// number and name of the serial and parallel kinds, and the tcpiplistener element of that kind.
// The run manager opens the serial port of the com and xid kinds by the number and name; the
// other devices a run opens at its start are the script's (Script::joystickRequested and its
// kin).
struct InputDeviceSetting
{
    qint32 kind = InputDeviceKeyboard;
    qint32 portNumber = 0;
    QString name;
    // Observed; null for every kind but tcpiplistener.
    Element* listener = nullptr;
};

// The text a run shows (as a web page) when it ends: set by /finishpage, the host's loadScript
// and the script property defaults.finishpage. Process-wide; empty when none.
QString finishPage();
void setFinishPage(const QString& page);

// The reset interval, in blocks, that counters without their own take (/resetinterval of the
// defaults). Process-wide, but every script's build starts from NoDefaultResetInterval, so that a
// script never inherits the value of one that ran before it (in a batch, say).
constexpr qint32 NoDefaultResetInterval = -1;
qint32 defaultResetInterval();
void setDefaultResetInterval(qint32 interval);

// The run-wide defaults of a script (element "defaults"): screen and text colours, font,
// alignment and position, pauses, the default input device and response values, thresholds,
// baud rates and the quit key, on which events, stimuli, input and devices fall back. Every script
// has one, a built-in element; each <defaults> in the script text sets attributes on it. The
// display geometry attributes go straight to the current display. Validation checks that the
// refresh rate is known, that this engine is recent enough and that the finish page is a web
// address.
class Defaults : public Element
{
public:
    // Horizontal alignments (center, left, right) and vertical ones (bottom, center, top).
    enum HorizontalAlignment : qint32 { AlignCenter = 0, AlignLeft = 1, AlignRight = 2 };
    enum VerticalAlignment : qint32 { AlignBottom = 0, AlignMiddle = 1, AlignTop = 2 };
    static constexpr int BaudRateCount = 256;

    // Takes the current display's refresh rate (0 without a display).
    Defaults();
    ~Defaults() override;

    // ---- PropertyBag: pretrialpause, posttrialpause, the response-window settings of the
    // built-in response, hposition, vposition, fontheight and finishpage, all writable; name and
    // typename.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element
    bool setAttribute(AttributeCommand& command) override;
    // The refresh rate is known, the engine meets the minimum version, the finish page is a web
    // address; each failure is an error of this element.
    void validate() override;

    // The bidirectional setting when given, else the computer's layout direction (left to right
    // without a computer object).
    bool isBidirectional() const;
    // 1000 / refresh rate in ms, remembered; 0 while the rate is unknown.
    double frameDuration();
    // Whether this engine's version (engineVersion) meets the minimum: dotted decimal parts
    // compared from the left while both have one; a part that is not a number fails; an empty
    // minimum passes.
    static bool meetsMinimumVersion(const QString& minimum, const QString& engineVersion);
    // The engine's version text.
    static QString engineVersion();

    // ---- Settings read by the flow, stimulus and input code
    ResponseFeedback& errorFeedback() { return *m_errorFeedback; }
    ResponseFeedback& correctFeedback() { return *m_correctFeedback; }
    ARFont* font() const { return m_font.get(); }
    const InputDeviceSetting& inputDevice() const { return m_inputDevice; }
    const QString& minimumVersion() const { return m_minimumVersion; }
    Response& response() { return *m_response; }
    ExpressionSetting& preTrialPause() { return *m_preTrialPause; }
    ExpressionSetting& postTrialPause() { return *m_postTrialPause; }
    quint32 refreshRate() const { return m_refreshRate; }
    ColorSetting& screenColor() { return m_screenColor; }
    ColorSetting& textBackgroundColor() { return m_textBackgroundColor; }
    ColorSetting& textColor() { return m_textColor; }
    ExpressionSetting* horizontalPosition() const { return m_horizontalPosition.get(); }
    ExpressionSetting* verticalPosition() const { return m_verticalPosition.get(); }
    qint32 horizontalAlignment() const { return m_horizontalAlignment; }
    qint32 verticalAlignment() const { return m_verticalAlignment; }
    const BlockFeedback& blockFeedback() const { return m_blockFeedback; }
    qint32 bidirectional() const { return m_bidirectional; }
    bool italic() const { return m_italic; }
    bool italicGiven() const { return m_italicGiven; }
    qint32 fontQuality() const { return m_fontQuality; }
    double voiceKeyThreshold() const { return m_voiceKeyThreshold; }
    qint32 joystickThreshold() const { return m_joystickThreshold; }
    // How the speech recogniser listens: 2, a rule of the spoken responses of each trial; 1,
    // dictation for every trial. No attribute sets it.
    qint32 recognitionMode() const { return m_recognitionMode; }
    void setRecognitionMode(qint32 mode) { m_recognitionMode = mode; }
    QuitCommand* quitCommand() const { return m_quitCommand.get(); }
    const std::vector<qint32>& baudRates() const { return m_baudRates; }
    CorrectResponseValues& correctResponses() { return *m_correctResponses; }
    ValidResponseValues& validResponses() { return *m_validResponses; }
    // The layout settings handed to the display (null until given); owned here, the display
    // observes them.
    ExpressionSetting* canvasWidth() const { return m_canvasWidth.get(); }
    ExpressionSetting* canvasHeight() const { return m_canvasHeight.get(); }
    ExpressionSetting* canvasX() const { return m_canvasX.get(); }
    ExpressionSetting* canvasY() const { return m_canvasY.get(); }
    ExpressionSetting* windowWidth() const { return m_windowWidth.get(); }
    ExpressionSetting* windowHeight() const { return m_windowHeight.get(); }

    // The parallel-port object that /lptaddresses and /inputdevice = lptN or lptdataN fill: the
    // one set here, else the run context's (runParallelPort); with neither the addresses are not
    // entered. Observed.
    void setParallelPort(ParallelPort* port) { m_parallelPort = port; }
    ParallelPort* parallelPort() const;

private:
    std::unique_ptr<ResponseFeedback> m_errorFeedback;
    std::unique_ptr<ResponseFeedback> m_correctFeedback;
    std::unique_ptr<ARFont> m_font;
    InputDeviceSetting m_inputDevice;
    QString m_minimumVersion;
    std::unique_ptr<Response> m_response;
    std::unique_ptr<ExpressionSetting> m_preTrialPause;
    std::unique_ptr<ExpressionSetting> m_postTrialPause;
    quint32 m_refreshRate = 0;
    double m_frameDuration = 0.0;
    ColorSetting m_screenColor;
    ColorSetting m_textBackgroundColor;
    ColorSetting m_textColor;
    std::unique_ptr<ExpressionSetting> m_horizontalPosition;
    std::unique_ptr<ExpressionSetting> m_verticalPosition;
    qint32 m_horizontalAlignment = AlignCenter;
    qint32 m_verticalAlignment = AlignMiddle;
    BlockFeedback m_blockFeedback;
    qint32 m_bidirectional = -1;
    bool m_italic = false;
    bool m_italicGiven = false;
    qint32 m_fontQuality = 0;
    double m_voiceKeyThreshold = 5.0;
    qint32 m_joystickThreshold = 5000;
    qint32 m_recognitionMode = 2;
    std::unique_ptr<QuitCommand> m_quitCommand;
    std::vector<qint32> m_baudRates;
    std::unique_ptr<CorrectResponseValues> m_correctResponses;
    std::unique_ptr<ValidResponseValues> m_validResponses;
    std::unique_ptr<ExpressionSetting> m_canvasWidth;
    std::unique_ptr<ExpressionSetting> m_canvasHeight;
    std::unique_ptr<ExpressionSetting> m_canvasX;
    std::unique_ptr<ExpressionSetting> m_canvasY;
    std::unique_ptr<ExpressionSetting> m_windowWidth;
    std::unique_ptr<ExpressionSetting> m_windowHeight;
    ParallelPort* m_parallelPort = nullptr;
};

} // namespace arvella
