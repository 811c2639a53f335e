// A whole script text through the build: tag scanning, attribute splitting, every element's
// attribute parsing, includes (none resolve: the folder holds the script alone), the build steps
// and the compile of every expression. The script lies in a temporary folder of its own, as a file
// the run manager has read; the text is decoded as the reader decodes an ".arx" file.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/files/TextEncoding.h"

using namespace arvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    QString text;
    if (!decodeText(bytes, text, DecodeOrder::Utf8) || text.isEmpty())
        return 0;
    fuzz::Folder folder;
    if (!folder.isValid() || !folder.write(QStringLiteral("script.arx"), bytes))
        return 0;
    fuzz::Session session;
    session.script().setGroupId(QStringLiteral("1"));
    session.script().setSubjectId(QStringLiteral("1"));
    session.script().buildScript(folder.filePath(QStringLiteral("script.arx")), text);
    return 0;
}
