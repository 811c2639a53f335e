// One attribute value through the parser of its family, reached as a script reaches it: the input
// is "type/attribute = value" (a header that names no attribute of a declarable type chooses one of
// them by its hash, so every input reaches a parser); the value is written as "/attribute = value"
// into an element of that type in a small script whose other elements the value may name. The script is built, so the value is also checked,
// compiled and built as its element builds it.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/files/TextEncoding.h"
#include "engine/language/ElementSchema.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordLookup.h"
#include "engine/language/KeywordTables.h"

#include <QHash>

#include <tuple>
#include <utility>
#include <vector>

using namespace arvella;

namespace {

// Every attribute of every type a script may declare, in schema order.
const std::vector<std::pair<ElementTypeCode, AttributeCode>>& attributePairs()
{
    static const std::vector<std::pair<ElementTypeCode, AttributeCode>> pairs = [] {
        std::vector<std::pair<ElementTypeCode, AttributeCode>> list;
        for (ElementTypeCode type = 0; type < ElementTypeCount; ++type) {
            if (isSystemObjectType(type))
                continue;
            const ElementSchema& schema = elementSchema(type);
            for (int i = 0; i < schema.attributeCount; ++i)
                list.emplace_back(type, schema.attributes[i]->code);
        }
        return list;
    }();
    return pairs;
}

// The elements a value may name: stimuli, an item, selectors, a trial, a block, values.
// The values come apart: a second values element would be a duplicate when values is the type
// under test.
const char ContextValues[] = R"(<values>
/score = 1
</values>

)";

const char Context[] = R"(<item words>
/1 = "one"
/2 = "two"
</item>

<text t>
/items = words
</text>

<list l>
/items = (1, 2, 3)
</list>

<counter c>
/items = (1, 2)
</counter>

<trial tr>
/stimulustimes = [0 = t]
/validresponse = ("a")
</trial>

<block b>
/trials = [1 = tr]
</block>

)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString input;
    if (!decodeText(fuzz::bytesOf(data, size), input, DecodeOrder::Utf8))
        return 0;
    const qsizetype equals = input.indexOf(QLatin1Char('='));
    const QString header = equals < 0 ? input : input.left(equals).trimmed();
    const QString value = equals < 0 ? QString() : input.mid(equals + 1).trimmed();

    const qsizetype slash = header.indexOf(QLatin1Char('/'));
    ElementTypeCode type = elementTypeCode(header.left(slash < 0 ? 0 : slash));
    AttributeCode attribute = slash < 0 ? -1 : attributeCode(type, header.mid(slash + 1));
    if (type < 0 || attribute < 0 || isSystemObjectType(type)) {
        const auto& pairs = attributePairs();
        std::tie(type, attribute) = pairs[qHash(header) % pairs.size()];
    }

    const QString keyword = elementTypeKeyword(type);
    const QString open = elementSchema(type).requiresName ? QStringLiteral("<%1 fuzzed>").arg(keyword)
                                                          : QStringLiteral("<%1>").arg(keyword);
    const QString context = (type == element::values ? QString() : QString::fromLatin1(ContextValues))
                            + QString::fromLatin1(Context);
    const QString text = context + open + QStringLiteral("\n/") + attributeKeyword(attribute)
                         + QStringLiteral(" = ") + value + QStringLiteral("\n</") + keyword + QStringLiteral(">\n");

    fuzz::Folder folder;
    if (!folder.isValid() || !folder.write(QStringLiteral("script.arx"), text.toUtf8()))
        return 0;
    fuzz::Session session;
    session.script().buildScript(folder.filePath(QStringLiteral("script.arx")), text);
    return 0;
}
