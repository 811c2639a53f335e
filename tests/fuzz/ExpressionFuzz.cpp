// An expression text compiled and evaluated as an attribute setting of a trial in a built script
// that has values, expressions, a counter, a list, texts, an item and a block to read and call;
// then the same text as the source of embedded expressions ("<% ... %>"), as a text stimulus
// expands its items. A compile or an evaluation may fail; it must never fault, and a failed
// compile leaves nothing that runs.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/expressions/EmbeddedExpressions.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/files/TextEncoding.h"
#include "engine/script/Script.h"

using namespace arvella;

namespace {

// The script every expression is evaluated in. Its names are in the dictionary.
const char SkeletonScript[] = R"(<values>
/score = 3
/word = "abc"
/ratio = 0.5
</values>

<expressions>
/doubled = values.score * 2
/label = concat(values.word, "!")
</expressions>

<item words>
/1 = "one"
/2 = "two"
/3 = "three"
</item>

<list numbers>
/items = (1, 2, 3, 4)
/selectionmode = random
</list>

<counter picker>
/items = (1, 2, 3)
/select = noreplace
</counter>

<text greeting>
/items = words
/position = (50%, 40%)
</text>

<text other>
/items = ("<%values.word%>")
</text>

<trial ask>
/stimulustimes = [0 = greeting, other]
/validresponse = ("a", "b")
/correctresponse = ("a")
</trial>

<block main>
/trials = [1-4 = ask]
</block>
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text;
    if (!decodeText(fuzz::bytesOf(data, size), text, DecodeOrder::Utf8))
        return 0;
    fuzz::Folder folder;
    if (!folder.isValid())
        return 0;
    fuzz::Session session;
    Script& script = session.script();
    const QString path = folder.filePath(QStringLiteral("skeleton.arx"));
    folder.write(QStringLiteral("skeleton.arx"), QByteArray(SkeletonScript));
    if (!script.buildScript(path, QString::fromUtf8(SkeletonScript)))
        fuzz::fail("the skeleton script builds", QString());

    Element* trial = script.findElement(ElementFamily::Trials, QStringLiteral("ask"));
    fuzz::check(trial != nullptr, "the skeleton has its trial");

    {
        ExpressionSetting setting(trial, text);
        ExpressionValue value;
        const bool evaluated = setting.evaluate(value);
        if (setting.compileFailed())
            fuzz::check(!evaluated, "a setting whose compile failed does not evaluate", text);
        // Once more, as a setting is evaluated at every use: a tree runs again from the start.
        setting.evaluate(value);
        setting.toString();
    }
    {
        // Twice through one cache, as a stimulus redraws its text.
        EmbeddedExpressionCache cache;
        QString expanded;
        expandEmbeddedExpressions(trial, text, expanded, cache);
        expandEmbeddedExpressions(trial, text, expanded, cache);
    }
    return 0;
}
