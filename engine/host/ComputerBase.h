#pragma once

#include "engine/host/Logger.h"
#include "engine/model/ScriptObject.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace arvella {

// The operating systems scripts compare computer.os with; the code is the index into OsKeywords.
// The Windows versions keep their historic numbers, Linux comes after them.
namespace oscode {
inline constexpr qint32 None = -1;
inline constexpr qint32 Win32s = 0;
inline constexpr qint32 Win95 = 1;
inline constexpr qint32 Win98 = 2;
inline constexpr qint32 WinNT35 = 3;
inline constexpr qint32 WinNT4 = 4;
inline constexpr qint32 Win2000 = 5;
inline constexpr qint32 WinMe = 6;
inline constexpr qint32 WinXp = 7;
inline constexpr qint32 Win2003 = 8;
inline constexpr qint32 Vista = 9;
inline constexpr qint32 Win7 = 10;
inline constexpr qint32 OsX = 11;
inline constexpr qint32 Win8 = 12;
inline constexpr qint32 Future = 13;
inline constexpr qint32 Linux = 14;
} // namespace oscode

inline constexpr int OsKeywordCount = 15;
extern const char* const OsKeywords[OsKeywordCount];

// The keyword of an OS code, empty outside the table.
QString osKeyword(qint32 osCode);

// What computer.platform answers.
inline constexpr char ComputerPlatformName[] = "linux";

// The object "computer": facts about the machine for scripts (computer.os, computer.memory,
// computer.ipaddress.1 ...), the log's session header, web requests and the display's layout
// direction. This class holds the facts and answers the properties; Computer gathers them from
// the operating system.
//
// One computer exists at a time: the constructor makes it the process-wide computer, the
// destructor clears that. It outlives scripts; each new script has it register its properties
// again, since the script before emptied the registries.
class ComputerBase : public ScriptObject
{
public:
    // Every text and list empty, osCode -1, numbers 0; registers the properties of this class.
    ComputerBase();
    ~ComputerBase() override;

    // The process-wide computer, or null. Observing only.
    static ComputerBase* current();

    // ---- PropertyBag: "computer" by every name, no element, nothing settable.
    // Answers os, platform, osmajorversion, osminorversion, timerresolution, cpuspeed, memory and
    // availablememory (both after updateMemoryStatus), language, languageid, languagecode,
    // countrycode, and macaddress / ipaddress with an index from 1 to the list's size.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    // The twelve read-only properties above, in that order; those registered already stay.
    void registerProperties() override;

    // "Linux 6.1.0-18-amd64; x86_64": how the system names itself in the log and to web servers.
    virtual QString osVersionName() = 0;
    // Whether the user's locale lays text out right to left.
    virtual bool isRightToLeft() = 0;
    // Reads the memory fields afresh.
    virtual void updateMemoryStatus() = 0;

    // The log's session header facts, memory read afresh.
    SessionFacts sessionFacts();

    double timerResolution() const { return m_timerResolution; }
    qint32 osCode() const { return m_osCode; }
    qint32 osMajorVersion() const { return m_osMajorVersion; }
    qint32 osMinorVersion() const { return m_osMinorVersion; }
    quint32 cpuSpeed() const { return m_cpuSpeed; }
    // In KB, as the last updateMemoryStatus found them.
    quint64 availableMemory() const { return m_availableMemory; }
    quint64 totalMemory() const { return m_totalMemory; }
    quint32 memoryLoad() const { return m_memoryLoad; }
    quint16 languageId() const { return m_languageId; }
    const QString& language() const { return m_language; }
    const QString& languageCode() const { return m_languageCode; }
    const QString& countryCode() const { return m_countryCode; }
    const QStringList& ipAddresses() const { return m_ipAddresses; }
    const QStringList& macAddresses() const { return m_macAddresses; }
    // "major.minor.build"
    const QString& versionText() const { return m_versionText; }
    const QString& firstIpAddress() const { return m_firstIpAddress; }
    const QString& firstMacAddress() const { return m_firstMacAddress; }

protected:
    double m_timerResolution = 0.0;
    qint32 m_osCode = oscode::None;
    qint32 m_osMajorVersion = 0;
    qint32 m_osMinorVersion = 0;
    quint32 m_cpuSpeed = 0;
    // Kept in 64 bits: machines with more than 4 TiB would wrap a 32-bit count of KB.
    quint64 m_availableMemory = 0;
    quint64 m_totalMemory = 0;
    quint32 m_memoryLoad = 0;
    quint16 m_languageId = 0;
    QString m_language;
    QString m_languageCode;
    QString m_countryCode;
    QStringList m_ipAddresses;
    QStringList m_macAddresses;
    QString m_versionText;
    QString m_firstIpAddress;
    QString m_firstMacAddress;
    // osVersionName, once built.
    QString m_osName;
};

} // namespace arvella
