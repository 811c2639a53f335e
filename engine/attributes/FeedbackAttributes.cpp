// Feedback attributes: the block feedback flags.

#include "engine/model/Element.h"

#include "engine/language/TextScanning.h"
#include "engine/script/DefaultsElement.h"

namespace arvella {

int Element::parseBlockFeedback(const QString& text, BlockFeedback& flags)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;
    int at = skipSeparators(text, open + 1);
    while (at < close) {
        QString word;
        const int wordEnd = readWord(text, at, word);
        const QString lower = word.toLower();
        if (lower == u"latency" || lower == u"meanlatency") {
            flags.latency = true;
        } else if (lower == u"medianlatency") {
            flags.medianLatency = true;
        } else if (lower == u"correct") {
            flags.correct = true;
        } else if (lower == u"window") {
            flags.window = true;
        } else {
            // An empty word is a stray delimiter such as "=": name what stands there.
            formatSettingError(QString(parserMessage::InvalidSetting),
                               word.isEmpty() ? text.mid(at, close - at).trimmed() : word);
            return -1;
        }
        at = skipSeparators(text, wordEnd);
    }
    return checkAttributeEnd(text, close, close);
}

} // namespace arvella
