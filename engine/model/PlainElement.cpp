/*
 * Picks the class for each declared element type and gives PlainElement, the class left for types
 * that no branch claims, its behaviour. An attribute command goes to the plain attributes first
 * and reaches Element only when they have no entry for it. Property reads and writes take the
 * opposite route: Element is asked first, and the values kept by the schema properties are the
 * fallback. Properties and functions that nobody has registered are supplied by name through
 * SchemaProperties.
 */
#include "engine/model/PlainElement.h"

#include "engine/devices/TcpIpListener.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/responses/Response.h"
#include "engine/stimuli/Clock.h"
#include "engine/stimuli/Html.h"
#include "engine/stimuli/Item.h"
#include "engine/stimuli/Picture.h"
#include "engine/stimuli/Port.h"
#include "engine/stimuli/Shape.h"
#include "engine/stimuli/Sound.h"
#include "engine/stimuli/Stimulus.h"
#include "engine/stimuli/SystemBeep.h"
#include "engine/stimuli/Text.h"
#include "engine/stimuli/Video.h"
#include "engine/stimuli/XIDStimulus.h"
#include "engine/survey/HtmlPage.h"
#include "engine/survey/Page.h"
#include "engine/survey/CaptionItem.h"
#include "engine/survey/CheckboxItem.h"
#include "engine/survey/DropdownItem.h"
#include "engine/survey/ImageItem.h"
#include "engine/survey/ListItem.h"
#include "engine/survey/RadioButtonItem.h"
#include "engine/survey/SliderItem.h"
#include "engine/survey/Survey.h"
#include "engine/survey/SurveyItem.h"
#include "engine/survey/TextboxItem.h"
#include "engine/survey/SurveyPage.h"

namespace arvella {

PlainElement::~PlainElement() = default;

// Applied and Refused both end here. A refused command must not go on to Element, because its
// parser has already reported the error and Element would treat the attribute as one nobody
// handles.
bool PlainElement::setAttribute(AttributeCommand& command)
{
    switch (m_attributes.apply(*this, command)) {
    case PlainAttributes::Outcome::Applied:
        return true;
    case PlainAttributes::Outcome::Refused:
        return false;
    case PlainAttributes::Outcome::NotHandled:
        break;
    }
    return Element::setAttribute(command);
}

SubjectGroups* PlainElement::subjectGroups()
{
    const ElementTypeCode type = elementType();
    // The range test comes first so that elementSchema is asked only about types from 0 to
    // ElementTypeCount - 1.
    if (type < 0 || type >= ElementTypeCount || !elementSchema(type).acceptsAttribute(attr::subjects))
        return nullptr;
    // The groups are made by this call if need be, so a non-null answer means that the type
    // accepts subjects, not that the definition gave any.
    return &m_attributes.ensureSubjectGroups();
}

std::unique_ptr<Element> createPlainElement(ElementTypeCode type, const QString& name)
{
    if (type < 0 || type >= ElementTypeCount)
        return nullptr;
    // These types have a class that needs only the name. The order of the tests matters from here
    // on: the first match wins, and the general classes come last.
    switch (type) {
    case element::xid:
        return makeElement<XIDStimulus>(name);
    case element::picture:
        return makeElement<Picture>(name);
    case element::html:
        return makeElement<Html>(name);
    case element::shape:
        return makeElement<Shape>(name);
    case element::text:
        return makeElement<Text>(name);
    case element::video:
        return makeElement<Video>(name);
    case element::clock:
        return makeElement<Clock>(name);
    case element::tcpiplistener:
        return makeElement<TcpIpListener>(name);
    case element::sound:
        return makeElement<Sound>(name);
    case element::port:
        return makeElement<Port>(name);
    case element::systembeep:
        return makeElement<SystemBeep>(name);
    case element::page:
        return makeElement<Page>(name);
    case element::htmlpage:
        return makeElement<HtmlPage>(name);
    case element::survey:
        return makeElement<Survey>(name);
    case element::surveypage:
        return makeElement<SurveyPage>(name);
    default:
        break;
    }
    // The survey item factory is asked before the single tests below, so they decide only for
    // types it answers with null.
    if (std::unique_ptr<Element> item = createSurveyItem(type, name))
        return item;
    if (type == element::caption)
        return makeElement<CaptionItem>(name);
    if (type == element::image)
        return makeElement<ImageItem>(name);
    if (type == element::textbox)
        return makeElement<TextboxItem>(name);
    if (type == element::radiobuttons)
        return makeElement<RadioButtonItem>(name);
    if (type == element::checkboxes)
        return makeElement<CheckboxItem>(name);
    if (type == element::slider)
        return makeElement<SliderItem>(name);
    if (type == element::dropdown)
        return makeElement<DropdownItem>(name);
    if (type == element::listbox)
        return makeElement<ListItem>(name);
    // Stands after the switch so that a stimulus type with a class named there does not end up as
    // a general Stimulus. The type is passed along because the class alone does not tell which one
    // was declared.
    if (isStimulusType(type))
        return makeElement<Stimulus>(name, QString(), type);
    if (type == element::response)
        return makeElement<Response>(name);
    if (type == element::item)
        return makeElement<Item>(name);
    // Whatever is left is a valid type without a branch above, so the caller gets an element
    // rather than null.
    return makeElement<PlainElement>(name, QString(), type);
}

Function* PlainElement::functionOnDemand(const QString& name)
{
    return SchemaProperties::provideFunction(*this, name);
}

bool PlainElement::getProperty(Property& property, ExpressionValue& value)
{
    // The schema's stored value is read only when Element answers false, so a property that
    // Element knows hides one of the same code kept in m_schemaProperties.
    return Element::getProperty(property, value) || m_schemaProperties.get(elementType(), property.code(), value);
}

Property* PlainElement::propertyOnDemand(const QString& name)
{
    return SchemaProperties::provide(*this, name);
}

bool PlainElement::setProperty(Property& property, const ExpressionValue& value)
{
    // Same order as getProperty. The two must agree, or a value would be stored in one place and
    // read from the other.
    return Element::setProperty(property, value) || m_schemaProperties.set(elementType(), property.code(), value);
}

} // namespace arvella
