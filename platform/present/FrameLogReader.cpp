/*
 * Turns the bytes of a frame-log file back into entries, a batch per call. readNew opens the file
 * on the first call that finds it, adds newly arrived bytes to m_pending, cuts off the lines that
 * have their "\n" and passes them to parseLine, which checks the field count and the values.
 * Between calls the open QFile keeps the read position and m_pending the unfinished tail. A
 * failure is final: once m_error is set, readNew returns false without touching the file.
 */
#include "platform/present/FrameLogReader.h"

#include <QByteArrayList>

namespace arvella::platform {

namespace {

bool toSigned(const QByteArray& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok, 10);
    return ok;
}

bool toUnsigned(const QByteArray& text, quint64& value)
{
    // ok stays false unless toULongLong runs and succeeds, so a leading minus is refused; the 0 is
    // only a filler.
    bool ok = false;
    // toULongLong would take "-1" for the largest number.
    value = text.startsWith('-') ? 0 : text.toULongLong(&ok, 10);
    return ok;
}

bool toFlag(const QByteArray& text, bool& value)
{
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}

} // namespace

FrameLogReader::FrameLogReader(const QString& path) : m_file(path) {}

bool FrameLogReader::readNew(QList<FrameLogEntry>& entries)
{
    if (!m_error.isEmpty())
        return false;
    if (!m_file.isOpen()) {
        // A run that has not created its file yet is no error: m_file stays closed and the next
        // call looks again.
        if (!m_file.exists())
            return true;
        if (!m_file.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("%1 cannot be read: %2").arg(m_file.fileName(), m_file.errorString());
            return false;
        }
    }
    const QByteArray more = m_file.readAll();
    if (m_file.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("%1 cannot be read: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    m_pending += more;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = m_pending.indexOf('\n', start);
        if (end < 0)
            break;
        const QByteArray line = m_pending.mid(start, end - start);
        start = end + 1;
        // Counted before parsing, so the number in an error message is that of the failing line,
        // starting at 1.
        ++m_lines;
        FrameLogEntry entry;
        QString reason;
        if (!parseLine(line, entry, reason)) {
            m_error = QStringLiteral("%1, line %2: %3").arg(m_file.fileName()).arg(m_lines).arg(reason);
            m_pending.clear();
            return false;
        }
        entries.append(entry);
    }
    // With "stop\t3\t1\nfra" pending, start ends at 9 and "fra" stays until the rest of its line
    // arrives.
    m_pending.remove(0, start);
    return true;
}

bool FrameLogReader::parseLine(const QByteArray& line, FrameLogEntry& entry, QString& error)
{
    QByteArray text = line;
    if (text.endsWith('\n'))
        text.chop(1);
    // split returns at least one element even for an empty line, so first() has something to refer
    // to; an empty line then falls through to the unknown-kind error.
    const QByteArrayList fields = text.split('\t');
    const QByteArray& kind = fields.first();
    auto wrongCount = [&](int expected) {
        error = QStringLiteral("a %1 line has %2 fields, not %3")
                    .arg(QString::fromLatin1(kind))
                    .arg(fields.size())
                    .arg(expected);
        return false;
    };
    auto badField = [&](int index) {
        // index counts from 0 with the record name, the message from 1: badField(2) on a start
        // line reports field 3, the frequency.
        error = QStringLiteral("field %1 of a %2 line is not valid: \"%3\"")
                    .arg(index + 1)
                    .arg(QString::fromLatin1(kind), QString::fromUtf8(fields.at(index)));
        return false;
    };

    // Clears what an earlier line left, since each branch below fills only the members of its own
    // kind.
    entry = FrameLogEntry();
    if (kind == "start") {
        if (fields.size() != 4)
            return wrongCount(4);
        entry.kind = FrameLogEntry::Kind::Start;
        qint64 version = 0;
        if (!toSigned(fields.at(1), version) || version < 1)
            return badField(1);
        entry.version = int(version);
        if (!toSigned(fields.at(2), entry.frequency) || entry.frequency <= 0)
            return badField(2);
        entry.presenter = QString::fromUtf8(fields.at(3));
        return true;
    }
    if (kind == "frame") {
        if (fields.size() != 9)
            return wrongCount(9);
        entry.kind = FrameLogEntry::Kind::Frame;
        FrameRecord& frame = entry.frame;
        if (!toUnsigned(fields.at(1), frame.sequence))
            return badField(1);
        if (!toSigned(fields.at(2), frame.vblankIndex))
            return badField(2);
        if (!toSigned(fields.at(3), frame.presentTime))
            return badField(3);
        if (!toSigned(fields.at(4), frame.onsetTime))
            return badField(4);
        if (!toSigned(fields.at(5), frame.scanoutFrames))
            return badField(5);
        if (!toFlag(fields.at(6), frame.waited))
            return badField(6);
        if (!toFlag(fields.at(7), frame.missed))
            return badField(7);
        bool ok = false;
        frame.imageHash = fields.at(8).toULongLong(&ok, 16);
        // The length is checked as well as the digits, so a hash cut short to "1f" is refused
        // although it parses.
        if (!ok || fields.at(8).size() != 16)
            return badField(8);
        return true;
    }
    if (kind == "input") {
        if (fields.size() != 4)
            return wrongCount(4);
        entry.kind = FrameLogEntry::Kind::Input;
        if (!toUnsigned(fields.at(1), entry.input.sequence))
            return badField(1);
        if (!toSigned(fields.at(2), entry.input.stamp))
            return badField(2);
        if (!toUnsigned(fields.at(3), entry.input.frameSequence))
            return badField(3);
        return true;
    }
    if (kind == "picture") {
        if (fields.size() != 3)
            return wrongCount(3);
        entry.kind = FrameLogEntry::Kind::Picture;
        if (!toSigned(fields.at(1), entry.picture.stamp))
            return badField(1);
        if (!toUnsigned(fields.at(2), entry.picture.frameSequence))
            return badField(2);
        return true;
    }
    if (kind == "stop") {
        if (fields.size() != 3)
            return wrongCount(3);
        entry.kind = FrameLogEntry::Kind::Stop;
        if (!toUnsigned(fields.at(1), entry.frames))
            return badField(1);
        if (!toUnsigned(fields.at(2), entry.inputs))
            return badField(2);
        return true;
    }
    // Only the first 40 bytes are quoted, which bounds the message when the file holds something
    // other than a log.
    error = QStringLiteral("\"%1\" names no kind of line").arg(QString::fromUtf8(kind.left(40)));
    return false;
}

} // namespace arvella::platform
