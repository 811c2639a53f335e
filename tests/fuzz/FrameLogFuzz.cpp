// The frame log reader on a file a run is still writing: the input is the file, read in two steps
// (its first part, then the whole), as the reader sees a log that grows; and each line alone.
// Properties: reading in steps delivers what one read delivers, and a line that parses is written
// out again by the log's own writer as a line that parses to the same record.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/present/FrameLogFile.h"
#include "platform/present/FrameLogReader.h"

#include <QFile>

using namespace arvella;
using platform::FrameLogEntry;
using platform::FrameRecord;
using platform::FrameLogReader;

namespace {

bool sameEntries(const QList<FrameLogEntry>& a, const QList<FrameLogEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).kind != b.at(i).kind || a.at(i).frames != b.at(i).frames || a.at(i).inputs != b.at(i).inputs
            || a.at(i).version != b.at(i).version || a.at(i).frequency != b.at(i).frequency
            || a.at(i).presenter != b.at(i).presenter)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    fuzz::Folder folder;
    if (!folder.isValid())
        return 0;
    const QString path = folder.filePath(QStringLiteral("frames.log"));

    // At once.
    folder.write(QStringLiteral("frames.log"), bytes);
    QList<FrameLogEntry> whole;
    FrameLogReader once(path);
    const bool wholeOk = once.readNew(whole);

    // In two steps, the file growing in between.
    const qsizetype cut = bytes.size() / 2;
    folder.write(QStringLiteral("frames.log"), bytes.left(cut));
    QList<FrameLogEntry> stepped;
    FrameLogReader growing(path);
    bool steppedOk = growing.readNew(stepped);
    if (steppedOk) {
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write(bytes.mid(cut));
        file.close();
        steppedOk = growing.readNew(stepped);
    }
    fuzz::check(steppedOk == wholeOk, "a growing file reads as the whole file does");
    if (wholeOk)
        fuzz::check(sameEntries(whole, stepped), "a growing file delivers what the whole file delivers");

    // Line by line.
    for (const QByteArray& line : bytes.split('\n')) {
        FrameLogEntry entry;
        QString error;
        if (!FrameLogReader::parseLine(line, entry, error))
            continue;
        QByteArray written;
        switch (entry.kind) {
        case FrameLogEntry::Kind::Start:
            written = platform::FrameLogFile::startLine(entry.frequency, entry.presenter);
            break;
        case FrameLogEntry::Kind::Frame:
            written = platform::FrameLogFile::frameLine(entry.frame);
            break;
        case FrameLogEntry::Kind::Input:
            written = platform::FrameLogFile::inputLine(entry.input);
            break;
        case FrameLogEntry::Kind::Stop:
            written = platform::FrameLogFile::stopLine(entry.frames, entry.inputs);
            break;
        }
        FrameLogEntry again;
        fuzz::check(FrameLogReader::parseLine(written, again, error), "a line the log writes again parses",
                    QString::fromLatin1(written) + error);
        const FrameRecord& a = entry.frame;
        const FrameRecord& b = again.frame;
        // The writer writes its own format version and replaces control characters in the
        // presenter's name: those two are its own, not the line's.
        again.version = entry.version;
        again.presenter = entry.presenter;
        fuzz::check(sameEntries({entry}, {again}) && a.sequence == b.sequence && a.vblankIndex == b.vblankIndex
                        && a.presentTime == b.presentTime && a.onsetTime == b.onsetTime && a.imageHash == b.imageHash
                        && a.waited == b.waited && a.missed == b.missed && a.scanoutFrames == b.scanoutFrames
                        && entry.input.sequence == again.input.sequence && entry.input.stamp == again.input.stamp
                        && entry.input.frameSequence == again.input.frameSequence,
                    "a parsed line written again reads the same", QString::fromLatin1(line));
    }
    return 0;
}
