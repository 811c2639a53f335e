/*
 * Gives serial ports their COM numbers from a user's table and, where it is silent, from a rule.
 * parse turns the setting's text into entries and collects what it could not read; name then lays
 * the entries over the listed ports in three passes: table, built-in UARTs, all others. The passes
 * share a set of used numbers, so their order decides who gets a contested number, and a port left
 * at 0 after them is dropped from the result.
 */
#include "platform/ports/ComPortTable.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace arvella::platform {

namespace {

// The first number the rule gives a port that is not a built-in UART: COM1 and COM2 stay for the
// machine's own ports, as on the systems scripts come from.
constexpr int FirstAdapterNumber = 3;

// A path that does not exist resolves to an empty text, so it is kept as it stands; otherwise all
// missing devices would compare equal.
QString canonical(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

// The number n of a built-in UART's node ".../ttySn", or -1.
int uartIndex(const QString& devicePath)
{
    static const QRegularExpression pattern(QStringLiteral("^ttyS(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(QFileInfo(devicePath).fileName());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Node names in natural order: ttyUSB2 before ttyUSB10.
bool naturalLess(const QString& a, const QString& b)
{
    // The lazy first group leaves all trailing digits to the second: ttyUSB10 splits into ttyUSB
    // and 10, compared as a number. A name without digits counts as 0.
    static const QRegularExpression split(QStringLiteral("^(.*?)(\\d*)$"));
    const QRegularExpressionMatch ma = split.match(a);
    const QRegularExpressionMatch mb = split.match(b);
    if (ma.captured(1) != mb.captured(1))
        return ma.captured(1) < mb.captured(1);
    return ma.captured(2).toLongLong() < mb.captured(2).toLongLong();
}

} // namespace

// 0 stands both for no COM name and for a number out of range, so callers make one check: com012
// gives 12, COM0 and COM257 give 0.
int ComPortTable::portNumber(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[Cc][Oo][Mm]([0-9]{1,3})$"));
    const QRegularExpressionMatch match = pattern.match(name.trimmed());
    if (!match.hasMatch())
        return 0;
    const int number = match.captured(1).toInt();
    return number >= 1 && number <= MaximumPortNumber ? number : 0;
}

ComPortTable ComPortTable::parse(const QString& text, QStringList& problems)
{
    ComPortTable table;
    static const QRegularExpression separators(QStringLiteral("[;,\\r\\n]"));
    const QStringList entries = text.split(separators, Qt::SkipEmptyParts);
    for (const QString& raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        // The first equals sign divides the entry, so a path may hold more of them; blanks around
        // either side are dropped.
        const qsizetype equals = entry.indexOf(u'=');
        const int number = equals < 0 ? 0 : portNumber(entry.left(equals));
        const QString path = equals < 0 ? QString() : entry.mid(equals + 1).trimmed();
        if (number == 0 || path.isEmpty()) {
            problems << QStringLiteral("\"%1\" is not an entry \"COMn=path\" with n from 1 to %2")
                            .arg(entry)
                            .arg(MaximumPortNumber);
            continue;
        }
        // Stored paths are never empty, so a non-empty value means an earlier entry, which the
        // insert below replaces.
        if (!table.m_entries.value(number).isEmpty()) {
            problems << QStringLiteral("COM%1 is named twice; \"%2\" is used").arg(number).arg(path);
        }
        table.m_entries.insert(number, path);
    }
    return table;
}

ComPortTable ComPortTable::fromEnvironment()
{
    const QString text = qEnvironmentVariable(SettingName);
    QStringList problems;
    ComPortTable table = parse(text, problems);
    if (!problems.isEmpty()) {
        // Once per text: the ports are listed again and again while a script runs.
        static QMutex mutex;
        static QSet<QString> reported;
        QMutexLocker lock(&mutex);
        if (!reported.contains(text)) {
            reported.insert(text);
            for (const QString& problem : std::as_const(problems))
                std::fprintf(stderr, "%s: %s\n", SettingName, qPrintable(problem));
        }
    }
    return table;
}

void ComPortTable::set(int number, const QString& path)
{
    if (number < 1 || number > MaximumPortNumber)
        return;
    if (path.isEmpty())
        m_entries.remove(number);
    else
        m_entries.insert(number, path);
}

QString ComPortTable::path(int number) const
{
    return m_entries.value(number);
}

QList<SerialPortDescription> ComPortTable::name(const QList<SerialPortDescription>& listed) const
{
    QList<SerialPortDescription> ports = listed;
    // Runs parallel to ports; 0 means not yet named.
    QList<int> numbers(ports.size(), 0);
    QSet<int> used;

    // The table first: its entries name the listed ports they point at, or add their own.
    QList<SerialPortDescription> added;
    QList<int> addedNumbers;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const QString target = canonical(it.value());
        bool found = false;
        for (qsizetype i = 0; i < ports.size(); ++i) {
            // Comparing the resolved paths lets an entry that is a link, as under
            // /dev/serial/by-id, find the listed node. A port takes one table number only: a
            // second entry for the same existing node is added below as a port of its own.
            if (numbers[i] == 0 && (ports[i].devicePath == it.value() || canonical(ports[i].devicePath) == target)) {
                numbers[i] = it.key();
                found = true;
                break;
            }
        }
        if (!found && QFileInfo::exists(it.value())) {
            SerialPortDescription port;
            port.devicePath = it.value();
            port.description = QStringLiteral("Serial port of %1").arg(QLatin1String(SettingName));
            added << port;
            addedNumbers << it.key();
        }
        // The table's numbers stay its own while their device is away: a script asking for one
        // then finds no port rather than another device.
        used.insert(it.key());
    }

    // Then the built-in UARTs by their index.
    for (qsizetype i = 0; i < ports.size(); ++i) {
        if (numbers[i] != 0)
            continue;
        const int index = uartIndex(ports[i].devicePath);
        // ttyS0 becomes COM1 unless the table names COM1; then it falls to the last pass like an
        // adapter, as does an index past 255.
        if (index >= 0 && index + 1 <= MaximumPortNumber && !used.contains(index + 1)) {
            numbers[i] = index + 1;
            used.insert(index + 1);
        }
    }

    // The others in node-name order take the free numbers from COM3 up (then any still free).
    QList<qsizetype> rest;
    for (qsizetype i = 0; i < ports.size(); ++i) {
        if (numbers[i] == 0)
            rest << i;
    }
    std::stable_sort(rest.begin(), rest.end(), [&ports](qsizetype a, qsizetype b) {
        return naturalLess(QFileInfo(ports[a].devicePath).fileName(), QFileInfo(ports[b].devicePath).fileName());
    });
    int next = FirstAdapterNumber;
    for (const qsizetype i : std::as_const(rest)) {
        // next only moves forward and the number just given is in used, so no number is given
        // twice. With only COM3 taken, ttyUSB0 gets COM4 and ttyUSB1 gets COM5.
        while (next <= MaximumPortNumber && used.contains(next))
            ++next;
        int number = next;
        // Past COM256 only COM1 and COM2 can still be free, so they are tried last; if both are
        // used the port keeps 0 and is left out.
        if (number > MaximumPortNumber) {
            number = 1;
            while (number < FirstAdapterNumber && used.contains(number))
                ++number;
            if (number >= FirstAdapterNumber)
                continue;
        }
        numbers[i] = number;
        used.insert(number);
    }

    QList<std::pair<int, SerialPortDescription>> named;
    for (qsizetype i = 0; i < ports.size(); ++i) {
        if (numbers[i] == 0)
            continue;
        ports[i].portName = QStringLiteral("COM%1").arg(numbers[i]);
        named.append({numbers[i], ports[i]});
    }
    for (qsizetype i = 0; i < added.size(); ++i) {
        added[i].portName = QStringLiteral("COM%1").arg(addedNumbers[i]);
        named.append({addedNumbers[i], added[i]});
    }
    // Sorted by the number, not the name, so COM10 comes after COM9.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<SerialPortDescription> result;
    for (const auto& entry : std::as_const(named))
        result << entry.second;
    return result;
}

} // namespace arvella::platform
