/*
 * Keeps a beep's frequency and duration as expression settings, created with the class defaults,
 * and exposes them as script properties. A read evaluates the expression at that moment, a write
 * goes to its setValue and returns that result, and other property codes pass to Stimulus.
 */
#include "engine/stimuli/SystemBeepBase.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"

namespace arvella {

SystemBeepBase::SystemBeepBase(const QString& name)
    : Stimulus(name, QString(), element::systembeep),
      m_frequency(std::make_unique<ExpressionSetting>(this, ExpressionValue(qint64(DefaultFrequency)))),
      m_duration(std::make_unique<ExpressionSetting>(this, ExpressionValue(qint64(DefaultDuration))))
{
    setImplicit(true);
}

// Defaulted here and not in the header, because the unique_ptr members need the complete
// ExpressionSetting to delete it and the header only declares that class.
SystemBeepBase::~SystemBeepBase() = default;

void SystemBeepBase::registerProperties()
{
    // The base's properties are registered as well, matching the fall-through to Stimulus in
    // getProperty and setProperty.
    Stimulus::registerProperties();
    addProperty(prop::frequency, false, -1, -1);
    addProperty(prop::duration, false, -1, -1);
}

bool SystemBeepBase::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::frequency:
        m_frequency->evaluate(value);
        return true;
    case prop::duration:
        m_duration->evaluate(value);
        return true;
    default:
        return Stimulus::getProperty(property, value);
    }
}

bool SystemBeepBase::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::frequency:
        return m_frequency->setValue(value);
    case prop::duration:
        return m_duration->setValue(value);
    default:
        return Stimulus::setProperty(property, value);
    }
}

bool SystemBeepBase::erase()
{
    return true;
}

} // namespace arvella
