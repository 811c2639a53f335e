#pragma once

#include "engine/attributes/EventCommandLists.h"
#include "engine/attributes/ItemLists.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/attributes/OtherOption.h"
#include "engine/attributes/PortSetting.h"
#include "engine/language/KeywordLookup.h"
#include "engine/model/SubjectGroups.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace arvella {

class ARFont;
class ColorSetting;
class Counter;
class Element;
class EventList;
class ExpressionSetting;
class InputMaskList;
class List;
class Response;
class ResponseFeedback;
class ResponseTrialRule;
class ResponseValues;
class Selector;
struct AttributeCommand;
struct BlockFeedback;
struct InputDeviceSetting;

// What one attribute of an element parsed into. Each attribute fills the fields its parser writes
// and leaves the others empty:
//
//   scalar        keywords, switches, whole numbers, bit masks, data format, encryption, monkey
//   text          quoted strings, labels, captions, trial codes, single words (xid /product)
//   texts         column lists, label and option lists, trial data, batch paths
//   first/second  one expression (durations, sizes, volumes...) or a pair (size, position, range)
//   color, font   colours and fonts; the erase flag and value of stimuli
//   events        event lists (blocks, trials, pages, questions, stimulus frames)
//   and the records of responses, ports, items and feedback below.
struct PlainAttributeValue
{
    PlainAttributeValue();
    ~PlainAttributeValue();
    PlainAttributeValue(const PlainAttributeValue&) = delete;
    PlainAttributeValue& operator=(const PlainAttributeValue&) = delete;

    ScalarAttributeValue scalar;
    QString text;
    QStringList texts;
    std::unique_ptr<ExpressionSetting> first;
    std::unique_ptr<ExpressionSetting> second;
    std::unique_ptr<ColorSetting> color;
    std::unique_ptr<ARFont> font;
    qint32 eraseFlag = 0;
    qint32 eraseValue = 0;
    std::unique_ptr<EventList> events;
    // /validresponse (a ValidResponseValues), /correctresponse (a CorrectResponseValues), /nextkey
    // and /prevkey (each command a new set, the last one kept here).
    std::unique_ptr<ResponseValues> values;
    std::unique_ptr<InputDeviceSetting> device;
    PortSetting port;
    PortSignal signal;
    DrawBrush brush;
    StimulusItemList items;
    // Likert anchors and button values by scale point.
    QMap<int, QString> scalePoints;
    // Background stimuli of a block.
    QList<Element*> elements;
    // Each /responsetrial and /responsemessage that names its trial (stimulus) appends one; a
    // refused value appends nothing.
    std::vector<std::unique_ptr<ResponseTrialRule>> responseTrials;
    std::vector<std::unique_ptr<ResponseFeedback>> feedback;
    std::unique_ptr<InputMaskList> masks;
    std::unique_ptr<BlockFeedback> blockFeedback;
    OtherOption other;
    // Observed: /monkeyresponse makes a list owned by the script.
    List* monkeyResponse = nullptr;
};

// The attribute handling of the elements whose own classes are not part of the engine yet (plain
// elements, and the stimulus and response bases): which parser reads attribute X of element type
// Y, called with the arguments it needs (default units, the family to search, the input device,
// the frame interval...), and the records that keep the result. An element holds one and hands
// each attribute command to apply.
//
// Attributes that share one field share one record: font and fontstyle (the same font), color
// and txcolor of a text, validkeys and validresponse, correctkeys and correctresponse. Obsolete
// attributes without a parser are answered with "This command is obsolete and will be ignored.".
class PlainAttributes
{
public:
    enum class Outcome {
        NotHandled, // no entry for the attribute: the caller passes it on (Element reports it)
        Applied,    // parsed
        Refused,    // the parser reported an error
    };

    PlainAttributes();
    ~PlainAttributes();
    PlainAttributes(const PlainAttributes&) = delete;
    PlainAttributes& operator=(const PlainAttributes&) = delete;

    // Reads the command with the parser that element's type uses for it, messages going through
    // element. Commands with code -1 are taken where the type names its attributes itself: the
    // settings of an eyetracker plug-in (quoted strings).
    Outcome apply(Element& element, AttributeCommand& command);
    // apply, then the record the command filled: null when it was refused, or when no entry
    // exists (outcome NotHandled: the caller passes the command on to its base class).
    PlainAttributeValue* applyAndFind(Element& element, AttributeCommand& command, Outcome& outcome);
    // What a class that takes over parsed records does with a command: applyAndFind, then
    // use(record) when the command filled one (false: the value is refused). A command the plain
    // attributes do not handle goes to passOn (the class's base); a refused command is false; a
    // parser or a use that throws is reported through element as "Unable to parse command.".
    bool applyThen(Element& element, AttributeCommand& command,
                   const std::function<bool(PlainAttributeValue&)>& use,
                   const std::function<bool(AttributeCommand&)>& passOn);

    // The record of an attribute (of its shared record, see above), or null when none was given.
    const PlainAttributeValue* value(AttributeCode code) const;
    // The same, for an element class that takes over what the parser made (a font or a setting
    // moved out of the record, which the next command of the attribute makes anew).
    PlainAttributeValue* value(AttributeCode code);
    // The event commands, branches, stops and instruction pages.
    EventCommandLists& commands() { return m_commands; }
    // The between-subjects groups (/subjects, /groupassignment), or null when neither was given.
    SubjectGroups* subjectGroups() const { return m_subjectGroups.get(); }
    // The groups, made on first use: the element answers subjectGroups with them.
    SubjectGroups& ensureSubjectGroups();
    // An eyetracker's plug-in settings by lower-cased name.
    const QMap<QString, QString>& namedValues() const { return m_namedValues; }
    // The response element of an event: its own (made on the first /response or /responsemode),
    // or the response element a /response names. Null until then.
    Response* response() const { return m_response; }
    // A stimulus's item selector: its own counter (made on the first /select), or the counter,
    // list or stimulus selector a /select names. Null until then.
    Selector* itemSelector() const { return m_itemSelector; }

    // The record an attribute of the type is kept in: font for fontstyle and so on.
    static AttributeCode recordCode(ElementTypeCode type, AttributeCode code);

private:
    PlainAttributeValue& record(ElementTypeCode type, AttributeCode code);
    int dispatch(Element& element, AttributeCode code, const QString& text);
    int applyExpression(Element& element, AttributeCode code, const QString& text, qint32 axis,
                        qint32 unit);
    int applyEventList(Element& element, AttributeCode code, const QString& text);
    int applyResponseValues(Element& element, AttributeCode code, const QString& text);
    int applyNamed(Element& element, AttributeCommand& command);
    // The InputDeviceType under which response values of the element are read.
    int inputDevice(const Element& element) const;

    std::map<AttributeCode, std::unique_ptr<PlainAttributeValue>> m_values;
    EventCommandLists m_commands;
    std::unique_ptr<SubjectGroups> m_subjectGroups;
    QMap<QString, QString> m_namedValues;
    std::unique_ptr<Response> m_ownResponse;
    Response* m_response = nullptr;
    std::unique_ptr<Counter> m_ownCounter;
    Selector* m_itemSelector = nullptr;
};

} // namespace arvella
