/*
 * Tests the program's RuntimeMessage, which wraps an engine message and keeps a separate origin
 * with its document. Copies share both parts until a document is set, which gives the changed copy
 * its own origin and leaves the engine record shared. The program's type and the engine's type
 * have the same short name, so their meta types are checked for staying apart.
 */
#include "editor/documents/RuntimeMessage.h"

#include <gtest/gtest.h>

#include <QMetaType>
#include <QVariant>

using arvella::RuntimeMessageKind;

TEST(ShellRuntimeMessage, ANewMessageIsAnEmptyTextWithoutElementOrOrigin)
{
    const RuntimeMessage message;
    EXPECT_EQ(message.kind(), RuntimeMessageKind::Text);
    EXPECT_TRUE(message.text().isEmpty());
    EXPECT_EQ(message.elementType(), -1);
    EXPECT_TRUE(message.elementName().isEmpty());
    EXPECT_TRUE(message.attribute().isEmpty());
    EXPECT_EQ(message.element(), QStringLiteral("unknown"));
    EXPECT_FALSE(message.documentInfo());
    // Each new message has an origin of its own.
    EXPECT_NE(RuntimeMessage().origin(), message.origin());
}

TEST(ShellRuntimeMessage, TheOriginIsCopiedOnWriteAndTheEngineRecordShared)
{
    // Type 45 with the name t1 is what element() gives as trial.t1 further down.
    const arvella::RuntimeMessage engine(RuntimeMessageKind::ScriptError, QStringLiteral("a<b>&c"), 45,
                                         QStringLiteral("t1"), QStringLiteral("/validresponse"));
    const RuntimeMessage original(engine);
    RuntimeMessage copy = original;
    EXPECT_EQ(copy.origin(), original.origin());
    EXPECT_EQ(copy.engineMessage().record(), engine.record());

    const DocumentInfoPointer document(new DocumentInfo);
    document->setPath(QStringLiteral("/s/run.arx"));
    // Two messages share the origin here, so setting the document has to copy it first, or the
    // original would get the document too.
    copy.setDocumentInfo(document);
    EXPECT_NE(copy.origin(), original.origin());
    EXPECT_FALSE(original.documentInfo());
    EXPECT_EQ(copy.documentInfo(), document);
    EXPECT_EQ(copy.engineMessage().record(), engine.record());
    EXPECT_EQ(copy.element(), QStringLiteral("trial.t1"));
    EXPECT_EQ(copy.attribute(), QStringLiteral("/validresponse"));

    // An unshared origin is changed in place.
    const RuntimeMessageOrigin* own = copy.origin();
    // The copy is now the only holder of its origin, so no new one is made and the pointer stays
    // the same.
    copy.setDocumentInfo(DocumentInfoPointer());
    EXPECT_EQ(copy.origin(), own);
}

TEST(ShellRuntimeMessage, TheShortNameIsTheProgramsMessageAndTheEnginesHandleKeepsItsQualifiedName)
{
    arvella::registerRuntimeMessageType();
    const RuntimeMessage message(
        arvella::RuntimeMessage(RuntimeMessageKind::Debug, QStringLiteral("queued")));
    // Lookup by name finds only registered types, so the registration above has to come first.
    const QMetaType shell = QMetaType::fromName("RuntimeMessage");
    const QMetaType engine = QMetaType::fromName("arvella::RuntimeMessage");
    ASSERT_TRUE(shell.isValid());
    ASSERT_TRUE(engine.isValid());
    EXPECT_EQ(shell.id(), qMetaTypeId<RuntimeMessage>());
    EXPECT_EQ(engine.id(), qMetaTypeId<arvella::RuntimeMessage>());
    EXPECT_NE(shell.id(), engine.id());

    // A queued call copies the message through its meta type and keeps both handles.
    const QVariant variant(shell, &message);
    const RuntimeMessage back = variant.value<RuntimeMessage>();
    EXPECT_EQ(back.origin(), message.origin());
    EXPECT_EQ(back.text(), QStringLiteral("queued"));
}
