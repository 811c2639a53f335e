/*
 * Feeds a table of texts to parseSubjectList() and checks the result, the subject list, the count
 * and the messages of each. Each case gets its own script and element, so no message or number
 * carries over from the case before.
 */
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <memory>
#include <string>

using namespace arvella;

// /subjects: "(" subjects "of" count ")", every number above 0.
TEST(SubjectAttributesTest, SubjectListReadsSubjectsAndCount)
{
    struct Case
    {
        const char* value;
        int result;           // -2: the length of the value
        const char* subjects; // after the existing 9, joined by ","
        qint32 count;
        const char* messages;
    };
    // Without an "of" inside the parentheses nothing is appended, as in "(1, 3)". Once it is
    // found, subjects are added as they are read, so "(1, x of 4)" still leaves the 1 behind while
    // the count stays 0. In "(1 of 4) x" the list takes 8 characters and a blank follows, so the
    // result 9 is the index of "x". The long number is beyond the range of qint32.
    const Case cases[] = {
        {"(1, 3 of 4)", -2, "9,1,3", 4, ""},
        {" ( 2 OF 2 ) ", -2, "9,2", 2, ""},
        {"(1;2 3of 5)", -2, "9,1,2,3", 5, ""},
        {"(of 3)", -2, "9", 3, ""},
        {"(1 of 4) x", 9, "9,1", 4, "W:Setting has invalid text 'x'."},
        {"(0 of 4)", -1, "9", 0, "E:Invalid syntax '(0 of 4)'."},
        {"(1, 3)", -1, "9", 0, "E:Invalid syntax '(1, 3)'."},
        {"(1, x of 4)", -1, "9,1", 0, "E:Invalid syntax '(1, x of 4)'."},
        {"(1 of 0)", -1, "9,1", 0, "E:Invalid syntax '(1 of 0)'."},
        {"(1 of)", -1, "9,1", 0, "E:Invalid syntax '(1 of)'."},
        {"(99999999999 of 4)", -1, "9", 0, "E:Invalid syntax '(99999999999 of 4)'."},
        {"(1) of 4", -1, "9", 0, "E:Invalid syntax '(1) of 4'."},
        {"1 of 4", -1, "9", 0, "E:Missing '('"},
        {"(1 of 4", -1, "9", 0, "E:Missing ')'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::unique_ptr<Script> script = Script::create();
        script->setBuilding(true);
        Element* element = script->createElement<Element>(QStringLiteral("g"), QString(), element::variables);
        // The 9 shows that the parser appends to the list it is given and doesn't empty it first.
        QList<qint32> subjects{9};
        qint32 count = 0;
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(element->parseSubjectList(value, subjects, count),
                  c.result == -2 ? int(value.size()) : c.result);
        QStringList numbers;
        // The const view keeps the range loop from detaching the Qt list.
        for (const qint32 subject : std::as_const(subjects))
            numbers << QString::number(subject);
        EXPECT_EQ(numbers.join(u',').toStdString(), c.subjects);
        EXPECT_EQ(count, c.count);
        QStringList texts;
        // Only script errors get "E:"; whatever other kind turns up is marked "W:".
        for (const RuntimeMessage& message : element->collectedMessages())
            texts << (message.kind() == RuntimeMessageKind::ScriptError ? QStringLiteral("E:")
                                                                        : QStringLiteral("W:")) +
                         message.text();
        EXPECT_EQ(texts.join(u'\n').toStdString(), c.messages);
    }
}
