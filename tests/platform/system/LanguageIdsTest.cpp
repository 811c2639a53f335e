#include "platform/system/LanguageIds.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include <map>

using namespace arvella::platform;

namespace {

QString lower(const char* code)
{
    return QString::fromLatin1(code).toLower();
}

} // namespace

// A typing slip in a hexadecimal id would make a region report another language: every region of
// a language shares its primary id, ids and keys are unique, and codes have their ISO forms.
TEST(LanguageIdTable, IsConsistent)
{
    std::map<QString, quint16> primaryOf;
    QSet<QString> keys;
    QSet<quint16> ids;
    QString previousLanguage;
    QSet<QString> languagesSeen;
    for (const LanguageIdEntry& entry : languageIdTable()) {
        const QString language = QString::fromLatin1(entry.language);
        const QString key = language + u'-' + QString::fromLatin1(entry.script) + u'-'
                            + QString::fromLatin1(entry.country);
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(keys.contains(key));
        keys.insert(key);
        EXPECT_FALSE(ids.contains(entry.id)) << std::hex << entry.id;
        ids.insert(entry.id);

        EXPECT_TRUE(language.size() == 2 || language.size() == 3);
        EXPECT_EQ(language, lower(entry.language));
        EXPECT_EQ(QString::fromLatin1(entry.country).size(), 2);
        EXPECT_EQ(QString::fromLatin1(entry.country), QString::fromLatin1(entry.country).toUpper());
        const QString script = QString::fromLatin1(entry.script);
        EXPECT_TRUE(script.isEmpty() || script.size() == 4);

        const quint16 primary = entry.id & 0x3FF;
        EXPECT_NE(primary, 0);
        EXPECT_NE(entry.id, UnspecifiedLanguageId);
        const auto [it, inserted] = primaryOf.emplace(language, primary);
        EXPECT_EQ(it->second, primary);

        // Languages are grouped, so a language's first entry is its default.
        if (language != previousLanguage) {
            EXPECT_FALSE(languagesSeen.contains(language));
            languagesSeen.insert(language);
            previousLanguage = language;
        }
    }
    EXPECT_GT(keys.size(), 150);
}

TEST(LanguageIdTable, LooksUpLocales)
{
    struct Case
    {
        const char* language;
        const char* script;
        const char* country;
        quint16 expected;
    };
    const Case cases[] = {
        {"en", "Latn", "US", 0x0409},
        {"en", "", "GB", 0x0809},
        {"de", "Latn", "DE", 0x0407},
        {"de", "", "AT", 0x0C07},
        {"fr", "", "CA", 0x0C0C},
        {"es", "", "ES", 0x0C0A},
        {"es", "", "MX", 0x080A},
        {"pt", "", "PT", 0x0816},
        {"zh", "Hant", "TW", 0x0404},
        {"zh", "Hans", "CN", 0x0804},
        {"ja", "Jpan", "JP", 0x0411},
        {"ar", "Arab", "EG", 0x0C01},
        {"he", "Hebr", "IL", 0x040D},
        {"nb", "", "NO", 0x0414},
        {"fil", "", "PH", 0x0464},
        // The script decides between regions that Windows numbers twice.
        {"sr", "Latn", "RS", 0x241A},
        {"sr", "Cyrl", "RS", 0x281A},
        {"sr", "", "RS", 0x281A},
        {"uz", "Cyrl", "UZ", 0x0843},
        // Codes in any case.
        {"EN", "latn", "us", 0x0409},
        // A region Windows has no number for takes the language's default region.
        {"de", "", "BE", 0x0407},
        {"en", "", "", 0x0409},
        {"pt", "", "AO", 0x0416},
        {"sr", "Latn", "XK", 0x241A},
        // Unknown languages, and no language at all.
        {"tlh", "", "", UnspecifiedLanguageId},
        {"", "", "US", UnspecifiedLanguageId},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowsLanguageId(QString::fromLatin1(c.language), QString::fromLatin1(c.script),
                                    QString::fromLatin1(c.country)),
                  c.expected)
            << c.language << "-" << c.script << "-" << c.country;
    }
}
