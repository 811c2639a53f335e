#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

namespace arvella::platform {

// A codec as the encoding list shows it.
struct CodecInfo
{
    qint32 mib = 0;
    QString name;
    QStringList aliases; // the other IANA names of the codec
};

// The codecs of the codec table that ICU can open, in the table's order.
QList<CodecInfo> availableCodecs();

// Strict conversions through the codec of a MIB number: any byte sequence or character the codec
// cannot express fails the call, leaving the out value empty; so does an unknown MIB number.
// Unicode codecs drop one leading byte-order mark when decoding and write the one their form
// requires when encoding (UTF-16 and UTF-32 do, in the host's byte order; the others do not).
bool codecDecode(qint32 mib, QByteArrayView bytes, QString& text);
bool codecEncode(qint32 mib, QStringView text, QByteArray& bytes);

} // namespace arvella::platform
