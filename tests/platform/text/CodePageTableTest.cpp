/*
 * Checks the code page and codec tables, the reading of a code page from setting text, and the
 * locale code page taken from an environment variable. Lookups are compared by address, so
 * findCodePage and findCodec must return the entry in the table and not a copy. The locale tests
 * set the variable through LocaleVariable and collect warnings with StderrCapture, because a bad
 * value is both replaced by the default and reported. The environment belongs to the whole
 * process, so the old value has to be restored.
 */
#include "platform/text/CodePageTable.h"
#include "platform/text/CodecTable.h"
#include "platform/text/IcuConverter.h"
#include "platform/text/LocaleCodePage.h"

#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

using namespace arvella::platform;

namespace {

// Sets the locale code-page variable for one test and puts the previous value back.
class LocaleVariable
{
public:
    // Null removes the variable, which is a different case from setting it empty.
    explicit LocaleVariable(const char* value)
        : m_had(qEnvironmentVariableIsSet(LocaleCodePageVariable)), m_old(qgetenv(LocaleCodePageVariable))
    {
        if (value)
            qputenv(LocaleCodePageVariable, value);
        else
            qunsetenv(LocaleCodePageVariable);
    }
    ~LocaleVariable()
    {
        if (m_had)
            qputenv(LocaleCodePageVariable, m_old);
        else
            qunsetenv(LocaleCodePageVariable);
    }

private:
    // Needed beside m_old, since qgetenv gives an empty array both for an unset variable and for
    // an empty one.
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(CodePageTable, EveryEntryHasAnIcuConverterAndAUniqueNumber)
{
    QSet<qint32> numbers;
    for (const CodePageEntry& entry : codePageTable()) {
        EXPECT_TRUE(IcuConverter(entry.icuName).isValid()) << entry.number << " " << entry.icuName;
        EXPECT_FALSE(numbers.contains(entry.number)) << entry.number;
        EXPECT_FALSE(QString::fromLatin1(entry.description).isEmpty()) << entry.number;
        numbers.insert(entry.number);
        EXPECT_EQ(findCodePage(entry.number), &entry);
    }
    EXPECT_EQ(findCodePage(1200), nullptr) << "UTF-16 is offered as a codec, not as a code page";
    EXPECT_EQ(findCodePage(0), nullptr);
}

TEST(CodePageTable, WindowsAnsiCodePagesComeBeforeEbcdic)
{
    // decodeText tries the list in order; EBCDIC reads almost any bytes and must come last.
    const auto table = codePageTable();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.front().number, codepage::Windows1252);
    // -1 stands for not found; the two ASSERT_GE checks turn it into a failure before the
    // positions are compared.
    qsizetype ansi = -1, ebcdic = -1;
    for (qsizetype i = 0; i < qsizetype(table.size()); ++i) {
        if (table[i].number == 1251)
            ansi = i;
        if (table[i].number == 37)
            ebcdic = i;
    }
    ASSERT_GE(ansi, 0);
    ASSERT_GE(ebcdic, 0);
    EXPECT_LT(ansi, ebcdic);
}

TEST(CodecTable, EveryEntryHasAnIcuConverterAndAUniqueMib)
{
    QSet<qint32> mibs;
    for (const CodecEntry& entry : codecTable()) {
        EXPECT_TRUE(IcuConverter(entry.name).isValid()) << entry.name;
        EXPECT_FALSE(mibs.contains(entry.mib)) << entry.mib;
        mibs.insert(entry.mib);
        EXPECT_EQ(findCodec(entry.mib), &entry);
    }
    // ASSERT guards the dereference in the next line.
    ASSERT_NE(findCodec(mib::Utf8), nullptr);
    EXPECT_STREQ(findCodec(mib::Utf8)->name, "UTF-8");
    EXPECT_STREQ(findCodec(mib::Latin1)->name, "ISO-8859-1");
}

TEST(CodePageTable, SettingTextNamesACodePage)
{
    struct Case
    {
        const char* text;
        qint32 expected;
    };
    // A number may follow cp or windows- in either letter case and may have spaces around it, but
    // the rest must be digits and the result must be in the table. So "+1252", "12 52" and the
    // well-formed "99999" give 0, and "99999999999" gives 0 instead of a wrapped 32-bit number.
    const Case cases[] = {
        {"1251", 1251},
        {"cp1251", 1251},
        {"CP1251", 1251},
        {"windows-1251", 1251},
        {"Windows-1250", 1250},
        {" 932 ", 932},
        {"65001", 65001},
        {"", 0},
        {"cp", 0},
        {"windows-", 0},
        {"1251x", 0},
        {"+1252", 0},
        {"-1252", 0},
        {"12 52", 0},
        {"99999", 0},
        {"1200", 0},
        {"99999999999", 0},
        {"utf-8", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codePageFromSettingText(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(LocaleCodePage, DefaultsToWindows1252AndFollowsTheVariable)
{
    struct Case
    {
        const char* value; // null: unset
        qint32 expected;
        // Whether a warning that names the variable is expected on stderr.
        bool reported;
    };
    // Unset and empty both mean the default without a warning. Other values that name no code page
    // also give 1252 but are reported, be they unreadable like latin-2 or unknown like 70000.
    const Case cases[] = {
        {nullptr, 1252, false}, {"", 1252, false},       {"1251", 1251, false}, {"windows-1253", 1253, false},
        {"cp932", 932, false},  {"latin-2", 1252, true}, {"70000", 1252, true},
    };
    for (const Case& c : cases) {
        LocaleVariable variable(c.value);
        arvella::testsupport::StderrCapture capture;
        EXPECT_EQ(localeCodePage(), c.expected) << (c.value ? c.value : "(unset)");
        const QByteArray written = capture.finish();
        EXPECT_EQ(written.contains(LocaleCodePageVariable), c.reported) << written.constData();
    }
}

TEST(LocaleCodePage, ABadValueIsReportedOnce)
{
    LocaleVariable variable("not-a-code-page");
    arvella::testsupport::StderrCapture capture;
    EXPECT_EQ(localeCodePage(), DefaultLocaleCodePage);
    // The second call repeats the default but must not repeat the warning.
    EXPECT_EQ(localeCodePage(), DefaultLocaleCodePage);
    const QByteArray written = capture.finish();
    EXPECT_EQ(written.count("not-a-code-page"), 1) << written.constData();
}
