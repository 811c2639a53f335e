#pragma once

#include "engine/expressions/ExpressionSetting.h"
#include "engine/model/PlainElement.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {


// One adaptation rule of a response window (/rwinccondition, /rwdeccondition): when a block's
// percentage reaches the rule, the window centre moves by the offset. Kept in script order.
struct ResponseWindowCondition
{
    quint8 percentage = 0; // 0 to 100
    qint32 offset = 0;
    std::unique_ptr<ResponseWindowCondition> next;
};

// The adaptive response window of a response element: responses count only inside it, and its
// centre moves with the participant's performance. The devices subsystem runs it; the attribute
// parsers and the defaults element fill its settings.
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
    // Accumulated by the adaptation.
    qint64 adjustment = 0;
    // Observed stimuli: the window's own, and the feedback for a hit and a miss.
    Element* stimulus = nullptr;
    Element* hitStimulus = nullptr;
    Element* missStimulus = nullptr;
    std::unique_ptr<ResponseWindowCondition> incrementConditions;
    std::unique_ptr<ResponseWindowCondition> decrementConditions;
};

// The response element: how a response is collected (a ResponseMode code of
// engine/attributes/KeywordAttributes.h), the timeout and the response window. Events point at one (their
// own or a declared one); the defaults element owns a built-in one named "response". Its
// run-time behaviour comes with the devices subsystem; until then the attributes without a field
// here are read as a plain element's (PlainElement), and it has the properties of its schema.
class Response : public PlainElement
{
public:
    // A response element the script declares.
    explicit Response(const QString& name);
    // A response an element creates for itself (the defaults' built-in one).
    Response(Element* owner, const QString& text, int creationKind);
    ~Response() override;

    // No mode (-1), no timeout, a response window at its defaults.
    void initialize();

    // /mode, /timeout and the response-window attributes into the response's own fields; the
    // others (/srsignal, /rwlatencymetric, the obsolete speech settings) through PlainAttributes.
    bool setAttribute(AttributeCommand& command) override;

    int responseMode() const { return m_responseMode; }
    void setResponseMode(int mode) { m_responseMode = mode; }
    // The timeout in ms (a constant setting owned by this element), or null.
    ExpressionSetting* timeout() const { return m_timeout.get(); }
    void setTimeout(std::unique_ptr<ExpressionSetting> timeout) { m_timeout = std::move(timeout); }
    ResponseWindow& window() { return *m_window; }

private:
    int m_responseMode = -1;
    std::unique_ptr<ExpressionSetting> m_timeout;
    std::unique_ptr<ResponseWindow> m_window;
};

} // namespace arvella
