#include "engine/responses/Response.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/TextScanning.h"
#include "engine/model/AttributeCommand.h"

namespace arvella {

namespace {

std::unique_ptr<ExpressionSetting> constantSetting(Element* owner, double number)
{
    return std::make_unique<ExpressionSetting>(owner, number);
}

} // namespace

ResponseWindow::ResponseWindow(Element* owner)
    : centerSetting(constantSetting(owner, 0))
    , width(constantSetting(owner, 0))
    , onset(constantSetting(owner, 0))
    , offset(constantSetting(owner, 0))
    , hitDuration(constantSetting(owner, 0))
    , minimumCenter(constantSetting(owner, 0))
    , maximumCenter(constantSetting(owner, 0))
    , incrementUnit(constantSetting(owner, 33))
    , decrementUnit(constantSetting(owner, 33))
    , incrementThreshold(constantSetting(owner, 0))
    , decrementThreshold(constantSetting(owner, 0))
{
}

ResponseWindow::~ResponseWindow()
{
    // Unlink the condition lists iteratively: a long list must not recurse once per node.
    for (auto* head : {&incrementConditions, &decrementConditions}) {
        while (*head)
            *head = std::move((*head)->next);
    }
}

qint64 ResponseWindow::center()
{
    qint64 value = centerSetting->evaluateInteger() + adjustment;
    const qint64 maximum = maximumCenter->evaluateInteger();
    if (maximum > 0 && value > maximum)
        value = maximum;
    const qint64 minimum = minimumCenter->evaluateInteger();
    if (minimum > 0 && value < minimum)
        value = minimum;
    return value < 0 ? 0 : value;
}

Response::Response(const QString& name)
    : PlainElement(name, QString(), element::response)
{
    initialize();
}

Response::Response(Element* owner, const QString& text, int creationKind)
    : PlainElement(owner, text, creationKind, element::response)
{
    initialize();
}

Response::~Response() = default;

void Response::initialize()
{
    m_responseMode = -1;
    m_timeout.reset();
    m_window = std::make_unique<ResponseWindow>(this);
}

bool Response::setAttribute(AttributeCommand& command)
{
    setCurrentAttribute(command.code == -1 ? command.name : attributeKeyword(command.code));
    const QString& text = command.value;
    ExpressionSetting* setting = nullptr;
    switch (command.code) {
    case attr::mode: {
        ScalarAttributeValue value;
        value.integer = m_responseMode;
        const int result = parseScalarAttribute(command.code, text, value);
        if (result < 0)
            return false;
        // anykey is the older name of anyresponse.
        m_responseMode = value.integer == ResponseModeAnyKey ? int(ResponseModeAnyResponse) : value.integer;
        return true;
    }
    case attr::timeout: {
        const QString expression = text.trimmed();
        if (expression.isEmpty()) {
            formatSettingError(QString(parserMessage::InvalidSetting), expression);
            return false;
        }
        m_timeout = std::make_unique<ExpressionSetting>(this, expression);
        return true;
    }
    case attr::rwstimulus:
        return parseResponseWindowStimulus(text, m_window->stimulus) >= 0;
    case attr::rwhitstimulus:
        return parseResponseWindowStimulus(text, m_window->hitStimulus) >= 0;
    case attr::rwmissstimulus:
        return parseResponseWindowStimulus(text, m_window->missStimulus) >= 0;
    case attr::rwinccondition:
        return parseConditionList(text, m_window->incrementConditions) >= 0;
    case attr::rwdeccondition:
        return parseConditionList(text, m_window->decrementConditions) >= 0;
    case attr::rwcenter:
        setting = m_window->centerSetting.get();
        break;
    case attr::rwwidth:
        setting = m_window->width.get();
        break;
    case attr::rwhitduration:
        setting = m_window->hitDuration.get();
        break;
    case attr::rwincunit:
        setting = m_window->incrementUnit.get();
        break;
    case attr::rwdecunit:
        setting = m_window->decrementUnit.get();
        break;
    case attr::rwmincenter:
        setting = m_window->minimumCenter.get();
        break;
    case attr::rwmaxcenter:
        setting = m_window->maximumCenter.get();
        break;
    default:
        return PlainElement::setAttribute(command);
    }
    // A window setting: an expression of milliseconds, evaluated when the window is used.
    const QString expression = text.trimmed();
    if (expression.isEmpty()) {
        formatSettingError(QString(parserMessage::InvalidSetting), expression);
        return false;
    }
    setting->setText(expression);
    return true;
}

} // namespace arvella
