#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace arvella::platform {

// A code page as the encoding list shows it.
struct CodePageInfo
{
    qint32 number = 0;
    QString description;
};

// The Windows code pages and their byte conversions. The conversions are lenient, as the Windows
// ones called without flags are: bytes a code page cannot read become U+FFFD and characters it
// cannot write become its fallback byte or '?'. Whether bytes really are text of a code page is
// therefore told by a round trip, never by the result of one conversion.
class ICodePageConverter
{
public:
    virtual ~ICodePageConverter() = default;

    // The code pages that can be converted, in the order they are offered; empty when the
    // service is unavailable.
    virtual QList<CodePageInfo> codePages() = 0;

    // Bytes to text; text is emptied first. False only when the code page cannot be converted
    // (unknown, or the service is unavailable).
    virtual bool toUnicode(qint32 codePage, QByteArrayView bytes, QString& text) = 0;
    // Text to bytes; bytes is emptied first. False only when the code page cannot be converted.
    virtual bool fromUnicode(qint32 codePage, QStringView text, QByteArray& bytes) = 0;
};

} // namespace arvella::platform
