#pragma once

// What the script model holds, as text, for comparing a model kept up to date edit by edit with
// one that read the whole text: the style codes (one character per byte, 0-9 then A=10 ... G=16)
// and the outline (each element by position: key, position, end; its attributes by position).
// Shared by the model's tests and its fuzz target.

#include "editor/scripteditor/ScriptModel.h"

#include <QString>
#include <QStringList>

#include <algorithm>

namespace scripteditortest {

inline QString codesText(const ARStyleList& codes)
{
    static const char Digits[] = "0123456789ABCDEFG";
    QString text;
    text.reserve(codes.size());
    for (ARSTYLETYPE code : codes)
        text.append(code < 17 ? QLatin1Char(Digits[code]) : QLatin1Char('?'));
    return text;
}

inline QString attributesText(const ElementNode& element)
{
    QList<AttributeNode*> attributes = element.attributes();
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const AttributeNode* a, const AttributeNode* b) { return a->position() < b->position(); });
    QStringList parts;
    for (const AttributeNode* attribute : attributes)
        parts.append(QStringLiteral("%1@%2").arg(attribute->name()).arg(attribute->position()));
    return parts.join(QLatin1Char(' '));
}

// One line per element in position order: "trial.t1 0..41 [stimulustimes@12]".
inline QString outlineText(const ScriptModel& model)
{
    QStringList lines;
    for (const ElementNode* element : model.elements())
        lines.append(QStringLiteral("%1 %2..%3 [%4]")
                         .arg(element->qualifiedName())
                         .arg(element->position())
                         .arg(element->endPosition())
                         .arg(attributesText(*element)));
    return lines.join(QLatin1Char('\n'));
}

// What must hold inside one model: elements in position order, each stored under its key, each
// attribute owned by its element and not stale. Empty when it holds.
inline QString consistencyFaults(const ScriptModel& model)
{
    QStringList faults;
    const QList<ElementNode*> elements = model.elements();
    for (int i = 0; i < elements.size(); ++i) {
        const ElementNode* element = elements[i];
        if (i > 0 && elements[i - 1]->position() > element->position())
            faults.append(QStringLiteral("%1 is out of position order").arg(element->qualifiedName()));
        if (!model.findElements(element->qualifiedName()).contains(element))
            faults.append(QStringLiteral("%1 is not stored under its key").arg(element->qualifiedName()));
        for (const AttributeNode* attribute : element->attributes()) {
            if (attribute->element() != element || attribute->isStale())
                faults.append(QStringLiteral("%1/%2 is stale or not owned").arg(element->qualifiedName(), attribute->name()));
        }
    }
    if (model.currentElement() != nullptr)
        faults.append(QStringLiteral("a current element is left after the parse"));
    return faults.join(QLatin1Char('\n'));
}

// Where a model kept up to date differs from one that read the whole text: empty when it equals.
inline QString differenceFromWholeParse(const ScriptModel& model, const QByteArray& text)
{
    ScriptModel whole;
    whole.reparseAll(text);
    QStringList differences;
    if (model.styleList().size() != text.size())
        differences.append(QStringLiteral("%1 codes for %2 bytes").arg(model.styleList().size()).arg(text.size()));
    const QString codes = codesText(model.styleList());
    const QString wholeCodes = codesText(whole.styleList());
    if (codes != wholeCodes) {
        int at = 0;
        while (at < codes.size() && at < wholeCodes.size() && codes[at] == wholeCodes[at])
            ++at;
        differences.append(QStringLiteral("codes differ from byte %1:\n  kept  %2\n  whole %3")
                               .arg(at)
                               .arg(codes.mid(std::max(at - 20, 0), 60), wholeCodes.mid(std::max(at - 20, 0), 60)));
    }
    const QString outline = outlineText(model);
    const QString wholeOutline = outlineText(whole);
    if (outline != wholeOutline)
        differences.append(QStringLiteral("outlines differ:\n--- kept\n%1\n--- whole\n%2").arg(outline, wholeOutline));
    const QString faults = consistencyFaults(model);
    if (!faults.isEmpty())
        differences.append(faults);
    return differences.join(QLatin1Char('\n'));
}

} // namespace scripteditortest
