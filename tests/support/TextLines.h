#pragma once

// Qt texts as std::string for gtest's comparisons, so that a failure shows the texts themselves:
// gtest would print a QString, QStringList or QByteArray as raw memory (and a printer of our own
// cannot be given reliably: every test file of a program instantiates the same printers).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>

namespace arvella::testsupport {

// The texts one a line.
inline std::string lines(const QStringList& texts)
{
    return texts.join(u'\n').toStdString();
}
inline std::string lines(const QString& text)
{
    return text.toStdString();
}
// Bytes as they are.
inline std::string lines(const QByteArray& bytes)
{
    return bytes.toStdString();
}
inline std::string lines(const QList<QByteArray>& list)
{
    std::string text;
    for (qsizetype i = 0; i < list.size(); ++i)
        text += (i > 0 ? "\n" : "") + list.at(i).toStdString();
    return text;
}

} // namespace arvella::testsupport
