#include "engine/language/KeywordLookup.h"

namespace arvella {

int lookupKeyword(const QString& word, const char* const* table, int count)
{
    if (word.isEmpty())
        return -1;
    const QString lower = word.toLower();
    const char16_t first = lower.at(0).unicode();
    if (first < u'a' || first > u'z')
        return -1;

    // Every probe, not only the first, sits at the letter's fraction of what is left, so words
    // starting with 'a' walk upward from the bottom and words with 'z' start near the top.
    const int k = first - u'a';
    int lo = 0;
    int hi = count;
    while (lo < hi) {
        const int probe = lo + int((qint64(hi - lo) * k) / 26);
        const int order = QString::compare(lower, QLatin1String(table[probe]), Qt::CaseSensitive);
        if (order < 0)
            hi = probe;
        else if (order > 0)
            lo = probe + 1;
        else
            return probe;
    }
    return -1;
}

namespace {

QString keywordOf(const char* const* table, int count, int code)
{
    if (code < 0 || code >= count)
        return QString();
    return QString::fromLatin1(table[code]);
}

} // namespace

QString elementTypeKeyword(ElementTypeCode code)
{
    return keywordOf(ElementTypeKeywords, ElementTypeCount, code);
}

QString attributeKeyword(AttributeCode code)
{
    return keywordOf(AttributeKeywords, AttributeCount, code);
}

QString propertyKeyword(PropertyCode code)
{
    return keywordOf(PropertyKeywords, PropertyCount, code);
}

QString functionKeyword(FunctionCode code)
{
    return keywordOf(FunctionKeywords, FunctionCount, code);
}

} // namespace arvella
