/*
 * Checks the two helpers that turn raw system data into facts: makeOsVersion splits a kernel
 * release text into numbers, and localeFacts describes a QLocale. Both tests walk a table of
 * inputs and expected results. The inputs are written out here, so the running machine's own
 * kernel and locale play no part.
 */
#include "platform/system/SystemFacts.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace arvella::platform;

TEST(SystemFacts, ReadsKernelReleaseNumbers)
{
    struct Case
    {
        const char* release;
        qint32 major, minor, build;
    };
    // Reading stops at the first part without a digit and leaves the rest 0, so "6..1" gives 6, 0,
    // 0. Characters after a number are dropped, as in "4.19.112+", and a fourth part is ignored. A
    // number too large for qint32 becomes 0x7FFFFFFF, while the parts after it are still read.
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.0-1019-aws", 5, 15, 0},
        {"4.19.112+", 4, 19, 112},
        {"6.8", 6, 8, 0},
        {"6.8.0.4", 6, 8, 0},
        {"6.", 6, 0, 0},
        {"6..1", 6, 0, 0},
        {"3.10.0-1160.el7.x86_64", 3, 10, 0},
        {"99999999999.1.2", 0x7FFFFFFF, 1, 2},
        {"rolling", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const OsVersion version = makeOsVersion(QStringLiteral("Linux"), QString::fromLatin1(c.release),
                                                QStringLiteral("x86_64"));
        EXPECT_EQ(version.major, c.major) << c.release;
        EXPECT_EQ(version.minor, c.minor) << c.release;
        EXPECT_EQ(version.build, c.build) << c.release;
        // The text itself is kept whole, whatever the numbers made of it.
        EXPECT_EQ(version.release, QString::fromLatin1(c.release));
        EXPECT_EQ(version.systemName, QStringLiteral("Linux"));
        EXPECT_EQ(version.machine, QStringLiteral("x86_64"));
    }
}

TEST(SystemFacts, DescribesLocales)
{
    struct Case
    {
        QLocale locale;
        const char* languageName;
        const char* languageCode;
        const char* countryCode;
        // A Windows language identifier: the low 10 bits are the language and the bits above them
        // the regional variant, so de_CH is (2 << 10) | 0x07 = 0x0807.
        quint16 languageId;
        bool rightToLeft;
    };
    const Case cases[] = {
        // The C locale speaks US English.
        {QLocale::c(), "English", "en", "US", 0x0409, false},
        {QLocale(QStringLiteral("en_US")), "English", "en", "US", 0x0409, false},
        {QLocale(QStringLiteral("de_CH")), "German", "de", "CH", 0x0807, false},
        {QLocale(QStringLiteral("ar_EG")), "Arabic", "ar", "EG", 0x0C01, true},
        {QLocale(QStringLiteral("he_IL")), "Hebrew", "he", "IL", 0x040D, true},
        {QLocale(QStringLiteral("fa_IR")), "Persian", "fa", "IR", 0x0429, true},
        {QLocale(QStringLiteral("sr_Latn_RS")), "Serbian", "sr", "RS", 0x241A, false},
        {QLocale(QStringLiteral("zh_TW")), "Chinese", "zh", "TW", 0x0404, false},
        {QLocale(QStringLiteral("ja_JP")), "Japanese", "ja", "JP", 0x0411, false},
    };
    for (const Case& c : cases) {
        const LocaleFacts facts = localeFacts(c.locale);
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(facts.languageName, QString::fromLatin1(c.languageName));
        EXPECT_EQ(facts.languageCode, QString::fromLatin1(c.languageCode));
        EXPECT_EQ(facts.countryCode, QString::fromLatin1(c.countryCode));
        EXPECT_EQ(facts.languageId, c.languageId);
        EXPECT_EQ(facts.rightToLeft, c.rightToLeft);
    }
}
