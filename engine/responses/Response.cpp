#include "engine/responses/Response.h"

#include "engine/language/KeywordCodes.h"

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
    : Element(name, QString(), element::response)
{
    initialize();
}

Response::Response(Element* owner, const QString& text, int creationKind)
    : Element(owner, text, creationKind, element::response)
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

} // namespace arvella
