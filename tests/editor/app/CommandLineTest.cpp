#include "editor/app/CommandLine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

QStringList words(const char* text)
{
    QStringList list{QStringLiteral("arvella")};
    if (*text != '\0')
        list += QString::fromUtf8(text).split(QLatin1Char(' '));
    return list;
}

TEST(CommandLineTest, TheScriptComesFirstAndTheOptionsInPairs)
{
    const struct
    {
        const char* arguments;
        const char* help;
        const char* script;
        const char* subject;
        const char* group;
        const char* mode;
        const char* password;
    } cases[] = {
        {"", "", "", "", "", "", ""},
        {"a.arx -s 7 -g 2 -m monkey -p secret", "", "a.arx", "7", "2", "monkey", "secret"},
        {"-h", "-h", "", "", "", "", ""},
        {"-?", "-?", "", "", "", "", ""},
        // The first argument is never an option: "-s" is the script path, "5 -g" an unknown pair and
        // "1" an option without value.
        {"-s 5 -g 1", "", "-s", "", "", "", ""},
        // After the script, "-h" needs a value to ask for help.
        {"a.arx -h x", "x", "a.arx", "", "", "", ""},
        {"a.arx -h", "", "a.arx", "", "", "", ""},
        // A trailing option without value is ignored; unknown options are skipped with their value.
        {"a.arx -x -s -s 3 -g", "", "a.arx", "3", "", "", ""},
        // Options are compared exactly, and a later pair wins.
        {"a.arx -S 1 -s 2 -s 4 -M fast", "", "a.arx", "4", "", "", ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.arguments);
        const CommandLine line = CommandLine::parse(words(entry.arguments));
        EXPECT_EQ(line.helpRequest, QString::fromUtf8(entry.help));
        EXPECT_EQ(line.scriptPath, QString::fromUtf8(entry.script));
        EXPECT_EQ(line.subjectId, QString::fromUtf8(entry.subject));
        EXPECT_EQ(line.groupId, QString::fromUtf8(entry.group));
        EXPECT_EQ(line.runMode, QString::fromUtf8(entry.mode));
        EXPECT_EQ(line.password, QString::fromUtf8(entry.password));
        EXPECT_EQ(line.asksForRun(), *entry.help != '\0' || *entry.script != '\0');
    }
}

TEST(CommandLineTest, EveryPasswordGivenIsWipedFromTheArgumentMemory)
{
    // The arguments as the process holds them: one block of zero-terminated strings.
    char block[] = "arvella\0a.arxc\0-p\0first\0-s\0-p\0-p\0second";
    std::vector<char*> argv;
    for (char* at = block; at < block + sizeof(block); at += std::strlen(at) + 1)
        argv.push_back(at);
    QStringList arguments;
    for (char* argument : argv)
        arguments << QString::fromUtf8(argument);

    const CommandLine line = CommandLine::parse(arguments);
    EXPECT_EQ(line.password, QStringLiteral("second"));
    ASSERT_EQ(line.passwordIndexes, (QList<int>{3, 7}));
    for (int index : line.passwordIndexes)
        CommandLine::wipeArgument(argv[size_t(index)]);

    const QByteArray memory(block, sizeof(block));
    EXPECT_FALSE(memory.contains("first"));
    EXPECT_FALSE(memory.contains("second"));
    // Nothing else is touched: "-s" stays, and so does the "-p" read as a value of "-s".
    EXPECT_STREQ(argv[1], "a.arxc");
    EXPECT_STREQ(argv[4], "-s");
    EXPECT_STREQ(argv[5], "-p");
    CommandLine::wipeArgument(nullptr);
}

} // namespace
