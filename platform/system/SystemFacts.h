#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QLocale;

namespace arvella::platform {

// The running kernel as uname names it, with the leading numbers of its release.
struct OsVersion
{
    QString systemName; // "Linux"
    QString release;    // "6.1.0-18-amd64"
    QString machine;    // "x86_64"
    qint32 major = 0;   // 6
    qint32 minor = 0;   // 1
    qint32 build = 0;   // 0
};

// The three uname texts, with the release's leading "major.minor.build" numbers read off: the
// numbers stop at the first character that is neither a digit nor a full stop between numbers
// ("6.1.0-18-amd64" gives 6, 1, 0; "6.8" gives 6, 8, 0; "4.19.112+" gives 4, 19, 112). Missing
// or unreadable numbers stay 0.
OsVersion makeOsVersion(const QString& systemName, const QString& release, const QString& machine);

// Physical memory in bytes. Available memory is what programs can still get without swapping:
// free memory plus the caches the kernel gives back on demand.
struct MemoryStatus
{
    quint64 totalBytes = 0;
    quint64 availableBytes = 0;
};

// The user's language and region.
struct LocaleFacts
{
    QString languageName; // English name of the language: "German"
    QString languageCode; // ISO 639 code, two letters where the language has them: "de"
    QString scriptCode;   // ISO 15924 code: "Latn"
    QString countryCode;  // ISO 3166 code: "DE"
    quint16 languageId = 0; // the Windows language id scripts know (windowsLanguageId)
    bool rightToLeft = false; // the locale's text runs right to left
};

// The facts of a Qt locale. The C (POSIX) locale, which has no language of its own, describes
// itself in US English, as its messages and formats are.
LocaleFacts localeFacts(const QLocale& locale);

// One network adapter: its link-layer address and its IPv4 addresses in dotted form.
struct NetworkAdapter
{
    QString name;                // "eth0"
    QByteArray hardwareAddress;  // six bytes for Ethernet and Wi-Fi; empty when it has none
    QStringList ipv4Addresses;   // "192.168.1.10"
};

} // namespace arvella::platform
