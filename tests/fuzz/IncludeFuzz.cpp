// Include expansion over a temporary folder: the input is cut into files at each "\n====\n" line
// and written as the script and the files it may include (by these names, relative or through
// "..", nested, in cycles), then the script is built. Whatever includes what, each file is taken
// into the script once, and the build ends.

#include "tests/fuzz/FuzzSupport.h"

#include <QFileInfo>
#include <QSet>

#include <iterator>

using namespace arvella;

namespace {

// The files of an input, in the order of its parts; the first is the script. In the dictionary.
const char* const FileNames[] = {
    "main.arx", "a.arx", "sub/b.arx", "sub/deeper/c.arx", "d.txt", "sub/e.inc",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QByteArray separator("\n====\n");
    QList<QByteArray> files;
    qsizetype start = 0;
    while (files.size() + 1 < qsizetype(std::size(FileNames))) {
        const qsizetype found = bytes.indexOf(separator, start);
        if (found < 0)
            break;
        files.append(bytes.mid(start, found - start));
        start = found + separator.size();
    }
    files.append(bytes.mid(start));

    fuzz::Folder folder;
    if (!folder.isValid())
        return 0;
    for (qsizetype i = 0; i < files.size(); ++i)
        folder.write(QString::fromLatin1(FileNames[i]), files.at(i));
    const QString scriptPath = folder.filePath(QString::fromLatin1(FileNames[0]));

    fuzz::Session session;
    session.script().buildScript(scriptPath, QString::fromUtf8(files.at(0)));

    QSet<QString> seen;
    for (const QString& file : session.script().scriptFiles()) {
        const QFileInfo info(file);
        const QString identity = info.exists() ? info.canonicalFilePath() : file;
        fuzz::check(!seen.contains(identity), "each file is taken into the script once", file);
        seen.insert(identity);
    }
    return 0;
}
