/*
 * Answers script queries about the computer: system, processor, memory, language and network
 * addresses. The values sit in members that getProperty turns into expression values by property
 * code; the memory figures are refreshed by updateMemoryStatus before they are read. The
 * constructor makes the object the current one and registers the common properties. sessionFacts
 * hands a selection of the same members to the host in one structure.
 */
#include "engine/host/ComputerBase.h"

#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"

namespace arvella {

// Indexed by the system code, so the order is part of the meaning: code 5 gives "win2000". A new
// name goes at the place of its code, with OsKeywordCount kept in step.
const char* const OsKeywords[OsKeywordCount] = {
    "win32s", "win95", "win98", "winnt35", "winnt4", "win2000", "winme", "winxp",
    "win2003", "vista", "win7", "osx", "win8", "future", "linux",
};

namespace {

ComputerBase* g_computer = nullptr;

const QString ComputerObjectName = QStringLiteral("computer");

// The registration order of the properties every computer has.
constexpr PropertyCode BaseProperties[] = {
    prop::os,           prop::platform,        prop::osmajorversion, prop::osminorversion,
    prop::timerresolution, prop::cpuspeed,     prop::memory,         prop::availablememory,
    prop::language,     prop::languageid,      prop::languagecode,   prop::countrycode,
};

// Entry index (1 to n) of a list, as a quoted string; false outside the list or without index.
bool listEntry(const QStringList& list, int index, ExpressionValue& value)
{
    // Scripts count from 1: index 1 reads list.at(0). A missing or too large index makes the query
    // fail instead of giving an empty string.
    if (index < 1 || index > list.size())
        return false;
    value.setQuotedString(list.at(index - 1));
    return true;
}

} // namespace

QString osKeyword(qint32 osCode)
{
    if (osCode < 0 || osCode >= OsKeywordCount)
        return QString();
    return QString::fromLatin1(OsKeywords[osCode]);
}

ComputerBase::ComputerBase() : ScriptObject(ComputerObjectName)
{
    // The object made last is the current one.
    g_computer = this;
    // Named with its class because a virtual call in a constructor would not reach a derived class
    // anyway; a derived class has to register its additions itself.
    ComputerBase::registerProperties();
}

ComputerBase::~ComputerBase()
{
    // Destroying an older object must not unset a newer one that has taken its place.
    if (g_computer == this)
        g_computer = nullptr;
}

ComputerBase* ComputerBase::current()
{
    return g_computer;
}

bool ComputerBase::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::os:
        value.setQuotedString(osKeyword(m_osCode));
        return true;
    case prop::platform:
        value.setQuotedString(QString::fromLatin1(ComputerPlatformName));
        return true;
    case prop::osmajorversion:
        value.setInt(m_osMajorVersion);
        return true;
    case prop::osminorversion:
        value.setInt(m_osMinorVersion);
        return true;
    case prop::timerresolution:
        value.setDouble(m_timerResolution);
        return true;
    case prop::cpuspeed:
        value.setUnsigned(m_cpuSpeed);
        return true;
    case prop::memory:
        updateMemoryStatus();
        // The unsigned total is capped at INT64_MAX, since a larger one would turn negative in the
        // signed value.
        value.setInt64(qint64(qMin<quint64>(m_totalMemory, quint64(INT64_MAX))));
        return true;
    case prop::availablememory:
        updateMemoryStatus();
        value.setInt64(qint64(qMin<quint64>(m_availableMemory, quint64(INT64_MAX))));
        return true;
    case prop::language:
        value.setQuotedString(m_language);
        return true;
    case prop::languageid:
        value.setInt(m_languageId);
        return true;
    case prop::languagecode:
        value.setString(m_languageCode);
        return true;
    case prop::countrycode:
        value.setString(m_countryCode);
        return true;
    case prop::macaddress:
        return listEntry(m_macAddresses, property.index(), value);
    case prop::ipaddress:
        return listEntry(m_ipAddresses, property.index(), value);
    default:
        return false;
    }
}

bool ComputerBase::setProperty(Property&, const ExpressionValue&)
{
    // Every assignment is refused: scripts can only read these properties.
    return false;
}

void ComputerBase::registerProperties()
{
    for (PropertyCode code : BaseProperties)
        addProperty(code, true, -1, -1);
}

SessionFacts ComputerBase::sessionFacts()
{
    updateMemoryStatus();
    SessionFacts facts;
    facts.osVersionName = osVersionName();
    facts.availableMemoryKb = m_availableMemory;
    facts.totalMemoryKb = m_totalMemory;
    facts.cpuSpeedMhz = m_cpuSpeed;
    facts.timerResolutionMs = m_timerResolution;
    facts.firstIpAddress = m_firstIpAddress;
    facts.firstMacAddress = m_firstMacAddress;
    return facts;
}

} // namespace arvella
