/*
 * Checks the message as a value and then its way through the notify functions to the log and the
 * host. The value tests build messages directly and need no script. The dispatch tests use a
 * fixture that makes a script current, whose context holds a recording log and callback. Both
 * receivers also write to one shared event list, because only a common list can show which of them
 * was reached first.
 */
#include "engine/host/RuntimeMessage.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <QMetaType>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

using namespace arvella;

namespace {

// What reached the log and the host, in the order it arrived.
std::vector<RuntimeMessage> g_received;
// Entries start with "log " or "notify " to tell the receiver, so "log disk full" followed by
// "notify disk full" proves the order between the two.
QStringList g_events;

void recordMessage(const RuntimeMessage& message)
{
    g_received.push_back(message);
    g_events << QStringLiteral("notify ") + message.text();
}

class RecordingLog : public MessageLog
{
public:
    void logMessage(const RuntimeMessage& message) override
    {
        logged.push_back(message);
        g_events << QStringLiteral("log ") + message.text();
    }
    std::vector<RuntimeMessage> logged;
};

// The current script, whose run context has the recording log and callback.
class RuntimeMessageDispatch : public ::testing::Test
{
protected:
    // The lists are global and outlast the fixture object, so they are emptied here. Creating the
    // script is what makes this context the one that the notify functions find.
    void SetUp() override
    {
        g_received.clear();
        g_events.clear();
        context.setMessageLog(&log);
        context.setNotifyCallback(&recordMessage);
        script = Script::create(&context);
    }
    // Ends the script while its context still exists and leaves no current script behind for the
    // tests that follow.
    void TearDown() override { script.reset(); }

    // Members are destroyed in reverse order, so the context goes before the log it points to;
    // keep the script declared after the context it uses.
    RecordingLog log;
    RunContext context;
    std::unique_ptr<Script> script;
};

// Every carriage return and every line feed becomes a blank of its own, so "\r\n" gives two blanks
// and the length of the text stays the same. A trailing break is replaced too, not trimmed.
TEST(RuntimeMessage, LineBreaksBecomeBlanks)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"Building Experiment...\n", "Building Experiment... "},
        {"one\r\ntwo", "one  two"},
        {"one\n\rtwo\rthree", "one  two three"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuntimeMessage(RuntimeMessageKind::Text, c.text).text(), c.expected)
            << c.text.toStdString();
        // The setter must apply the same replacement as the constructor, or a later change could
        // bring line breaks back in.
        RuntimeMessage changed;
        changed.setText(c.text);
        EXPECT_EQ(changed.text(), c.expected) << c.text.toStdString();
    }
}

// The element reads as type name, a point and the name, or the type name alone when the name is
// empty. Codes below 0 or from ElementTypeCount upwards give "unknown". The name "%2" has to come
// through literally, so it must not be treated as a placeholder.
TEST(RuntimeMessage, ElementNames)
{
    struct Case
    {
        ElementTypeCode type;
        QString name;
        QString typeName;
        QString element;
    };
    const Case cases[] = {
        {-1, "", "unknown", "unknown"},
        {element::trial, "", "trial", "trial"},
        {element::trial, "fixation", "trial", "trial.fixation"},
        {element::batch, "%2", "batch", "batch.%2"},
        {ElementTypeCount, "", "unknown", "unknown"},
        {-7, "", "unknown", "unknown"},
    };
    for (const Case& c : cases) {
        const RuntimeMessage message(RuntimeMessageKind::ScriptError, "x", c.type, c.name, "attr");
        EXPECT_EQ(message.elementTypeName(), c.typeName) << c.type;
        EXPECT_EQ(message.element(), c.element) << c.type;
    }
}

TEST(RuntimeMessage, KindNames)
{
    // The position in this list is the numeric value of the kind. A new kind needs its name here
    // as well, because the loop below indexes the list up to RuntimeMessageKindCount.
    const char* const names[] = {"Text",    "ScriptBold",     "ScriptError", "ScriptWarning",
                                 "Message", "ExecutionError", "Debug",       "Data"};
    for (int kind = 0; kind < RuntimeMessageKindCount; ++kind)
        EXPECT_EQ(RuntimeMessage(RuntimeMessageKind(kind), "").kindName(), names[kind]);
    // Values just outside the named kinds give an empty name.
    EXPECT_EQ(RuntimeMessage(RuntimeMessageKind(8), "").kindName(), "");
    EXPECT_EQ(RuntimeMessage(RuntimeMessageKind(-1), "").kindName(), "");
}

// Copies share one record until one of them is changed. Equal record() results mean shared,
// different ones mean that the setter made its own copy first.
TEST(RuntimeMessage, ChangingASharedMessageCopiesItFirst)
{
    const RuntimeMessage original(RuntimeMessageKind::ScriptError, "bad value", element::trial, "t",
                                  "timeout");
    RuntimeMessage copy = original;
    EXPECT_EQ(copy.record(), original.record());

    // One entry per setter: a setter that wrote into the shared record would also alter the
    // original and every other copy.
    const std::vector<std::function<void(RuntimeMessage&)>> changes = {
        [](RuntimeMessage& m) { m.setKind(RuntimeMessageKind::ExecutionError); },
        [](RuntimeMessage& m) { m.setText("other"); },
        [](RuntimeMessage& m) { m.setElementType(element::block); },
        [](RuntimeMessage& m) { m.setElementName("b"); },
        [](RuntimeMessage& m) { m.setAttribute("x"); },
    };
    for (const auto& change : changes) {
        // Starts from a fresh copy each time, so that the record is shared again when the setter
        // runs.
        RuntimeMessage changed = original;
        change(changed);
        EXPECT_NE(changed.record(), original.record());
        EXPECT_EQ(original.kind(), RuntimeMessageKind::ScriptError);
        EXPECT_EQ(original.text(), "bad value");
        EXPECT_EQ(original.element(), "trial.t");
        EXPECT_EQ(original.attribute(), "timeout");
    }
    // The earlier copy still shares with the original, so the changes detached only the message
    // they were made on.
    EXPECT_EQ(copy.record(), original.record());
}

TEST(RuntimeMessage, RegisteredUnderItsQualifiedName)
{
    // Called twice because repeated registration must do no harm.
    registerRuntimeMessageType();
    registerRuntimeMessageType();
    // The lookup goes by text, so it finds the type only under the exact name, namespace included.
    const QMetaType type = QMetaType::fromName("arvella::RuntimeMessage");
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type.id(), qMetaTypeId<RuntimeMessage>());

    const RuntimeMessage message(RuntimeMessageKind::Debug, "queued", element::trial, "t", "");
    // Builds the variant from the type found by name and an untyped pointer. The value read back
    // still shares the record of the message, so the trip copies only the handle.
    const QVariant variant(type, &message);
    const RuntimeMessage back = variant.value<RuntimeMessage>();
    EXPECT_EQ(back.record(), message.record());
    EXPECT_EQ(back.element(), "trial.t");
}

// Only the execution error goes to the log, and it does so before the callback runs; the other
// three kinds go to the host alone.
TEST_F(RuntimeMessageDispatch, ExecutionErrorsAreLoggedBeforeTheHostSeesThem)
{
    notify(RuntimeMessageKind::ExecutionError, "disk full", element::trial, "t", "");
    notifyDebug("a debug line");
    notifyMessage("saved");
    notifyScriptWarning("careful");

    EXPECT_EQ(g_events, QStringList({"log disk full", "notify disk full", "notify a debug line",
                                     "notify saved", "notify careful"}));
    ASSERT_EQ(g_received.size(), 4u);
    EXPECT_EQ(g_received[0].element(), "trial.t");
    const RuntimeMessageKind kinds[] = {RuntimeMessageKind::ExecutionError, RuntimeMessageKind::Debug,
                                        RuntimeMessageKind::Message, RuntimeMessageKind::ScriptWarning};
    for (std::size_t i = 0; i < g_received.size(); ++i)
        EXPECT_EQ(g_received[i].kind(), kinds[i]) << i;
    // Starts at 1 because the first message was given an element. The short notify functions take
    // none, which leaves the type at -1 and the attribute empty.
    for (std::size_t i = 1; i < g_received.size(); ++i) {
        EXPECT_EQ(g_received[i].elementType(), -1);
        EXPECT_EQ(g_received[i].element(), "unknown");
        EXPECT_TRUE(g_received[i].attribute().isEmpty());
    }
}

// The log does not depend on the callback, so the error is still recorded while the debug line
// reaches nobody. With the log removed as well, the event count stays at 1 and the call must still
// return normally.
TEST_F(RuntimeMessageDispatch, WithoutCallbackAnErrorIsOnlyLogged)
{
    context.setNotifyCallback(nullptr);
    notifyExecutionError("lost device");
    notifyDebug("nobody listens");
    EXPECT_EQ(g_events, QStringList({"log lost device"}));
    EXPECT_TRUE(g_received.empty());

    context.setMessageLog(nullptr);
    notifyExecutionError("neither log nor host");
    EXPECT_EQ(g_events.size(), 1);
}

// The first argument goes to the lowest number, wherever it stands in the text, and fills each
// place that carries that number. Inserted text is not searched again: "%1 holds %2" with "%2" and
// "value" gives "%2 holds value", whereas filling in one argument after the other would give
// "value holds value". Without arguments a placeholder stays as it is.
TEST_F(RuntimeMessageDispatch, PlaceholdersAreFilledLowestNumberFirst)
{
    struct Case
    {
        std::function<void()> send;
        QString expected;
    };
    const Case cases[] = {
        {[] { notifyExecutionError("plain %1 text"); }, "plain %1 text"},
        {[] { notifyExecutionError("Unable to open '%1'.", "a.txt"); }, "Unable to open 'a.txt'."},
        {[] { notifyExecutionError("%2 then %1", "first", "second"); }, "second then first"},
        {[] { notifyExecutionError("%1 holds %2", "%2", "value"); }, "%2 holds value"},
        {[] { notifyExecutionError("line %2 of %1", "file", 42); }, "line 42 of file"},
        {[] { notifyExecutionError("code %1", -3); }, "code -3"},
        {[] { notifyExecutionError("%2 (%1)", 4294967295u, "max"); }, "max (4294967295)"},
        {[] { notifyExecutionError("%1 and %1", "x"); }, "x and x"},
    };
    for (const Case& c : cases) {
        g_received.clear();
        c.send();
        ASSERT_EQ(g_received.size(), 1u) << c.expected.toStdString();
        EXPECT_EQ(g_received[0].text(), c.expected);
        EXPECT_EQ(g_received[0].kind(), RuntimeMessageKind::ExecutionError);
        EXPECT_EQ(g_received[0].elementType(), -1);
    }
    // Unlike g_received, this list is not cleared between cases, so it must hold one entry per
    // case at the end.
    EXPECT_EQ(log.logged.size(), std::size(cases));
}

} // namespace
