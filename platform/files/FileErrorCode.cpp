#include "platform/files/FileErrorCode.h"

#include <QFileDevice>
#include <QHash>

#include <cerrno>
#include <cstring>

namespace arvella::platform {

namespace {

// Above the largest errno Linux defines (EHWPOISON, 133).
constexpr int HighestErrorNumber = 200;

QHash<QString, int> buildTextTable()
{
    QHash<QString, int> table;
    // Texts that Qt writes in its own words, whatever the C library's language.
    table.insert(QStringLiteral("Permission denied"), EACCES);
    table.insert(QStringLiteral("Too many open files"), EMFILE);
    table.insert(QStringLiteral("No such file or directory"), ENOENT);
    table.insert(QStringLiteral("No space left on device"), ENOSPC);
    // Qt's refusal to open a folder as a file.
    table.insert(QStringLiteral("file to open is a directory"), EISDIR);
    for (int number = 1; number <= HighestErrorNumber; ++number) {
        const QString text = QString::fromLocal8Bit(std::strerror(number)).trimmed();
        // The C library names numbers it does not know "Unknown error N": those tell nothing.
        if (!text.isEmpty() && !text.startsWith(QLatin1String("Unknown error")) && !table.contains(text))
            table.insert(text, number);
    }
    return table;
}

} // namespace

int errorNumberOfText(const QString& text)
{
    // Built once: the texts follow the locale the program started in.
    static const QHash<QString, int> table = buildTextTable();
    return table.value(text.trimmed(), 0);
}

int reportedErrorCode(const QFileDevice& file)
{
    const int number = errorNumberOfText(file.errorString());
    return number != 0 ? number : int(file.error());
}

} // namespace arvella::platform
