#pragma once

#include "engine/expressions/ExpressionSetting.h"
#include "engine/model/Element.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class Statistics;

// One adaptation rule of a response window (/rwinccondition, /rwdeccondition): when a block's
// percentage reaches the rule, the window centre moves by the offset. Kept in script order.
struct ResponseWindowCondition
{
    quint8 percentage = 0; // 0 to 100
    qint32 offset = 0;
    std::unique_ptr<ResponseWindowCondition> next;
};

// /rwlatencymetric: which latency of a block the adaptation compares with the centre.
inline constexpr const char* const LatencyMetricKeywords[] = {"max", "mean", "median", "min"};
enum LatencyMetric : qint32 {
    LatencyMetricNone = -1,
    LatencyMetricMax = 0,
    LatencyMetricMean = 1,
    LatencyMetricMedian = 2,
    LatencyMetricMin = 3,
};

// The adaptive response window of a response element: responses count only inside it, and its
// centre moves with the participant's performance after each block.
class ResponseWindow
{
public:
    // Every setting a constant owned by the response element: the increment and decrement units
    // 33, everything else 0.
    explicit ResponseWindow(Element* owner);
    ~ResponseWindow();
    ResponseWindow(const ResponseWindow&) = delete;
    ResponseWindow& operator=(const ResponseWindow&) = delete;

    // The current centre in ms: the centre setting plus the accumulated adjustment, limited to the
    // maximum centre when that is above 0, raised to the minimum centre when that is above 0,
    // never below 0.
    qint64 center();
    // Moves the centre after a block from its latency and accuracy. Without conditions: wider
    // (the increment unit) below 56 percent correct, or at most 65 percent with the latency more
    // than 100 ms past the centre; narrower (the decrement unit) from 80 percent with the latency
    // at most 100 ms past it. With conditions: each list that has a rule that holds moves it once,
    // compared with the centre setting itself.
    void adapt(const Statistics& statistics);
    // The block latency the adaptation compares: by the latency metric, the rounded mean without.
    qint64 blockLatency(const Statistics& statistics) const;

    // The setting a window property names (windowcenter: the centre setting); null for others.
    ExpressionSetting* setting(qint32 propertyCode) const;

    std::unique_ptr<ExpressionSetting> centerSetting;
    std::unique_ptr<ExpressionSetting> width;
    std::unique_ptr<ExpressionSetting> onset;
    std::unique_ptr<ExpressionSetting> offset;
    std::unique_ptr<ExpressionSetting> hitDuration;
    std::unique_ptr<ExpressionSetting> minimumCenter;
    std::unique_ptr<ExpressionSetting> maximumCenter;
    std::unique_ptr<ExpressionSetting> incrementUnit;
    std::unique_ptr<ExpressionSetting> decrementUnit;
    std::unique_ptr<ExpressionSetting> incrementThreshold;
    std::unique_ptr<ExpressionSetting> decrementThreshold;
    // A LatencyMetric code.
    qint32 latencyMetric = LatencyMetricNone;
    // Accumulated by the adaptation; nothing resets it during a run.
    qint64 adjustment = 0;
    // Observed stimuli: the window's own, and the feedback for a hit and a miss.
    Element* stimulus = nullptr;
    Element* hitStimulus = nullptr;
    Element* missStimulus = nullptr;
    std::unique_ptr<ResponseWindowCondition> incrementConditions;
    std::unique_ptr<ResponseWindowCondition> decrementConditions;
};

// The <response> element: a reusable set of response settings that events name with /response:
// how a response is collected (a ResponseMode code of engine/attributes/KeywordAttributes.h), the
// time-out, the speech-recognition signal and the adaptive response window. Events point at one
// (their own or a declared one); the defaults element owns a built-in one named "response".
class Response : public Element
{
public:
    // The speech events a trial waits for: a final recognition, or a hypothesis.
    static constexpr qint32 SpeechRecognitionEvent = 38;
    static constexpr qint32 SpeechHypothesisEvent = 39;
    // /srsignal: an index of SpeechSignalKeywords; identify by default.
    static constexpr qint32 SignalIdentify = 1;

    // A response element the script declares.
    explicit Response(const QString& name);
    // A response an element creates for itself (an event's own, the defaults' built-in one).
    Response(Element* owner, const QString& text, int creationKind);
    ~Response() override;

    // No mode (-1), no time-out, the identify signal, a response window at its defaults (made
    // when first used).
    void initialize();

    // ---- PropertyBag
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    // name and typename. Every window property and timeout, read and write, is registered when
    // first named (propertyOnDemand): every event owns a response, and few scripts name its
    // properties.
    void registerProperties() override;
    Property* propertyOnDemand(const QString& name) override;

    // ---- Element
    bool setAttribute(AttributeCommand& command) override;
    // In mode window the window stimulus and the hit stimulus are mandatory.
    void validate() override;
    // The window, hit and miss stimuli that are set, each once.
    void collectStimuli(QList<Element*>& stimuli) override;
    // The selectors of the same stimuli.
    void collectSelectors(QList<Selector*>& selectors) override;

    // ---- Response's operations
    // The evaluated /timeout in ms; -1 without one.
    virtual qint64 timeout();
    // The speech event a trial waits for: a recognition for the identify signal, else a
    // hypothesis.
    virtual qint32 speechMode() const;

    int responseMode() const { return m_responseMode; }
    void setResponseMode(int mode) { m_responseMode = mode; }
    qint32 signal() const { return m_signal; }
    // The time-out setting (owned by this element), or null.
    ExpressionSetting* timeoutSetting() const { return m_timeout.get(); }
    void setTimeout(std::unique_ptr<ExpressionSetting> timeout) { m_timeout = std::move(timeout); }
    // Made at its defaults when first asked for: few of the responses every event owns have a
    // window to keep.
    ResponseWindow& window();

private:
    int m_responseMode = -1;
    qint32 m_signal = SignalIdentify;
    std::unique_ptr<ExpressionSetting> m_timeout;
    // Null until window() makes it.
    std::unique_ptr<ResponseWindow> m_window;
};

} // namespace arvella
