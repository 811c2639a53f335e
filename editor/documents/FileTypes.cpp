/*
 * Classifies documents by suffix through a fixed table, or by the tab pattern of their text in a
 * single pass that stops as soon as the answer is certain.
 */
#include "editor/documents/FileTypes.h"

const QMap<QString, int>& fileTypeTable()
{
    static const QMap<QString, int> table = {
        {QStringLiteral("exp"), FileType::Script},   {QStringLiteral("dat"), FileType::Data},
        {QStringLiteral("arv"), FileType::Script},   {QStringLiteral("log"), FileType::Log},
        {QStringLiteral("arx"), FileType::Script},   {QStringLiteral("arxc"), FileType::Script},
        {QStringLiteral("ardat"), FileType::Data},   {QStringLiteral("ardatc"), FileType::Data},
        {QStringLiteral("arzip"), FileType::Package},
    };
    return table;
}

bool isPackageFile(const QString& suffix)
{
    return suffix.compare(QLatin1String("arzip"), Qt::CaseInsensitive) == 0;
}

int detectTextKind(const QString& text)
{
    int previousTabs = 0;
    int currentTabs = 0;
    int matches = 0;
    for (const QChar character : text) {
        if (character == QLatin1Char('\t')) {
            ++currentTabs;
            continue;
        }
        if (character != QLatin1Char('\n'))
            continue;
        // Lines before the first one with tabs are skipped. After it, one differing count settles
        // for a script, while three equal comparisons make a table: counts 0, 2, 2, 2, 2 give Data
        // at the fifth line feed.
        if (previousTabs > 0) {
            if (currentTabs != previousTabs)
                return FileType::Script;
            if (++matches == 3)
                return FileType::Data;
        }
        previousTabs = currentTabs;
        currentTabs = 0;
    }
    return FileType::Script;
}
