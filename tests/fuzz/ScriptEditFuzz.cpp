// The script editor's outline edit by edit: the input is a script and a sequence of edits, applied
// to a ScriptModel as the editor reports them (textModified); after every edit the model's style
// codes and outline must equal those of a model that reads the whole new text.
//
// Input: the first byte n, then n bytes of starting script; then edits of four bytes each, an
// operation byte (even: insert, odd: delete), a position (two bytes, little-endian, taken modulo
// the text's length + 1), and a length byte; an insertion takes that many bytes (at most what is
// left) from the input after the four.

#include "tests/fuzz/FuzzSupport.h"

#include "editor/scripteditor/ScriptModel.h"
#include "tests/editor/scripteditor/ScriptOutline.h"

#include <algorithm>

using namespace arvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    if (input.isEmpty())
        return 0;
    const int scriptLength = std::min(int(quint8(input[0])), int(input.size()) - 1);
    QByteArray text = input.mid(1, scriptLength);
    ScriptModel model;
    model.reparseAll(text);
    int at = 1 + scriptLength;
    int edits = 0;
    while (at + 4 <= input.size() && edits < 200) {
        const quint8 operation = quint8(input[at]);
        const int position = (quint8(input[at + 1]) | (quint8(input[at + 2]) << 8)) % (int(text.size()) + 1);
        int length = quint8(input[at + 3]);
        at += 4;
        if (operation % 2 == 0) {
            const QByteArray inserted = input.mid(at, length);
            at += int(inserted.size());
            if (inserted.isEmpty())
                continue;
            text.insert(position, inserted);
            model.textModified(text, position, position, int(inserted.size()));
        } else {
            length = std::min(length, int(text.size()) - position);
            if (length <= 0)
                continue;
            text.remove(position, length);
            model.textModified(text, position, position + length, -length);
        }
        ++edits;
        const QString difference = scripteditortest::differenceFromWholeParse(model, text);
        fuzz::check(difference.isEmpty(), "the edited model equals a whole parse",
                    difference + QStringLiteral("\ntext:\n") + QString::fromUtf8(text));
    }
    return 0;
}
