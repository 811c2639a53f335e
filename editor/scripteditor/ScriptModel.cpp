#include "editor/scripteditor/ScriptModel.h"

#include "editor/scripteditor/ScriptModelParser.h"
#include "engine/language/KeywordTables.h"

#include <QMultiMap>
#include <QSet>

#include <algorithm>
#include <climits>

using namespace ScriptStyle;

struct ScriptModelPrivate
{
    explicit ScriptModelPrivate(ScriptModel* model) : owner(model), parser(std::make_unique<ScriptModelParser>(model)) {}
    ~ScriptModelPrivate() { qDeleteAll(ordered); }

    ScriptModel* owner;
    bool fullParse = false;
    int rangeStart = -1;
    int rangeEnd = -1;
    ElementNode* current = nullptr;
    QMultiMap<QString, ElementNode*> map;
    QList<ElementNode*> pending;
    ARStyleList styles;
    int lastStyled = -1;
    std::unique_ptr<ScriptModelParser> parser;

    // Every element, by position. A parse re-reads a window of it: the elements from
    // windowBegin on are taken into the pending list as the parse passes their open tags
    // (nextWindow is the first not yet taken).
    QList<ElementNode*> ordered;
    int windowBegin = 0;
    int nextWindow = 0;
    // Elements made or found again by the running parse.
    QList<ElementNode*> created;
    QList<ElementNode*> reread;
    // Elements whose "<" the edit deleted: passed by any parse that reads past the edit.
    QSet<ElementNode*> deletedTags;
    // The first position behind the edit (-1 in a full parse): an open tag there that had code 1
    // before the edit ends the parse.
    int unchangedFrom = -1;
    int resyncPosition = -1;
    // The code the last styled byte had before this parse styled it.
    ARSTYLETYPE codeBeforeAtLast = Outside;
    bool codeBeforeAtLastKnown = false;

    void takePassedElements(int upTo, bool inclusive);
    ElementNode* takePending(int beginType);
    void createElement(const QString& type, const QString& name, int beginType);
    void addAttributeTo(ElementNode* element, const QString& name, int position);
    void finishElement(ElementNode* element, int endPosition);
    void dropStaleAttributes(ElementNode* element);
    void rekeyElement(ElementNode* element, const QString& oldKey);
    void removeElement(ElementNode* element);
    void closeWindow();
};

namespace {

// Where a position of the text before an edit lies after it; a position inside deleted text goes
// to the edit's start.
int shifted(int position, int start, int end, int delta)
{
    if (position < start)
        return position;
    if (position >= end)
        return position + delta;
    return start;
}

} // namespace

ScriptModel::ScriptModel(QObject* parent) : QObject(parent), d(std::make_unique<ScriptModelPrivate>(this))
{
}

ScriptModel::~ScriptModel() = default;

// ---- styles

void ScriptModel::setStyle(int position, ARSTYLETYPE code)
{
    ARStyleList& styles = d->styles;
    const int size = int(styles.size());
    if (position < 0 || position >= size)
        return;
    const ARSTYLETYPE fill = d->lastStyled >= 0 && d->lastStyled < size ? styles[d->lastStyled] : Outside;
    // The code this byte had before the parse: still in the list when the parse has not reached it.
    ARSTYLETYPE before = Outside;
    bool beforeKnown = false;
    if (position > d->lastStyled) {
        before = styles[position];
        beforeKnown = true;
    } else if (position == d->lastStyled) {
        before = d->codeBeforeAtLast;
        beforeKnown = d->codeBeforeAtLastKnown;
    }
    if (code == OpenTagStart && d->unchangedFrom >= 0 && position >= d->unchangedFrom && beforeKnown &&
        before == OpenTagStart && d->resyncPosition < 0)
        d->resyncPosition = position;
    for (int i = std::max(d->lastStyled + 1, 0); i < position; ++i)
        styles[i] = fill;
    styles[position] = code;
    d->codeBeforeAtLast = before;
    d->codeBeforeAtLastKnown = beforeKnown;
    d->lastStyled = position;
}

ARSTYLETYPE ScriptModel::lastStyledCode() const
{
    return styleAt(d->lastStyled);
}

int ScriptModel::lastStyledPosition() const
{
    return d->lastStyled;
}

bool ScriptModel::resynchronised() const
{
    return d->resyncPosition >= 0;
}

ARSTYLETYPE ScriptModel::styleAt(int position) const
{
    return position >= 0 && position < d->styles.size() ? d->styles[position] : Outside;
}

int ScriptModel::styleRunEnd(ARSTYLETYPE code, int start, int end) const
{
    for (int position = std::max(start, 0); position < end; ++position) {
        const ARSTYLETYPE here = position == 0 ? Outside : styleAt(position);
        if (here != code)
            return position;
    }
    return end;
}

const ARStyleList& ScriptModel::styleList() const
{
    return d->styles;
}

ElementNode* ScriptModel::currentElement() const
{
    return d->current;
}

// ---- lookups

QList<ElementNode*> ScriptModel::findElements(const QString& key) const
{
    return d->map.values(key.toLower());
}

QList<ElementNode*> ScriptModel::findElementsByName(const QString& name) const
{
    QList<ElementNode*> found;
    for (auto it = d->map.cbegin(); it != d->map.cend(); ++it) {
        if (it.value()->name().compare(name, Qt::CaseInsensitive) == 0)
            found.append(it.value());
    }
    return found;
}

QList<ElementNode*> ScriptModel::elementsOfType(arvella::ElementTypeCode type) const
{
    const QString keyword = arvella::elementTypeKeyword(type);
    if (keyword.isEmpty())
        return {};
    if (arvella::isSingletonType(type))
        return d->map.values(keyword);
    QList<ElementNode*> found;
    const QString prefix = keyword + QLatin1Char('.');
    for (auto it = d->map.lowerBound(prefix); it != d->map.cend() && it.key().startsWith(prefix); ++it)
        found.append(d->map.values(it.key()));
    return found;
}

QList<ElementNode*> ScriptModel::elements() const
{
    return d->ordered;
}

bool ScriptModel::isRunnableType(arvella::ElementTypeCode type)
{
    static const QSet<QString> runnable = {
        QStringLiteral("block"),    QStringLiteral("clock"),    QStringLiteral("expt"),     QStringLiteral("html"),
        QStringLiteral("htmlpage"), QStringLiteral("likert"),   QStringLiteral("monkey"),   QStringLiteral("openended"),
        QStringLiteral("page"),     QStringLiteral("picture"),  QStringLiteral("port"),     QStringLiteral("shape"),
        QStringLiteral("sound"),    QStringLiteral("survey"),   QStringLiteral("surveypage"), QStringLiteral("text"),
        QStringLiteral("trial"),    QStringLiteral("video"),    QStringLiteral("xid")};
    return runnable.contains(arvella::elementTypeKeyword(type));
}

// ---- whole text

void ScriptModel::reparseAll(const QByteArray& script)
{
    emit aboutToRefresh();
    reset();
    d->styles = ARStyleList(script.size(), Outside);
    d->rangeStart = 0;
    d->rangeEnd = int(script.size());
    d->parser->parse(script, 0, int(script.size()));
    emit refreshed();
}

void ScriptModel::reset()
{
    emit initializing();
    qDeleteAll(d->ordered);
    d->ordered.clear();
    d->map.clear();
    d->pending.clear();
    d->created.clear();
    d->reread.clear();
    d->deletedTags.clear();
    d->windowBegin = d->nextWindow = 0;
    d->fullParse = true;
    d->rangeStart = d->rangeEnd = d->lastStyled = -1;
    d->unchangedFrom = d->resyncPosition = -1;
    d->current = nullptr;
    d->styles.clear();
}

// ---- one edit

void ScriptModel::textModified(QByteArray script, int start, int end, int delta)
{
    ARStyleList& styles = d->styles;
    const int before = int(styles.size());

    // The parse restarts behind the closing ">" of the last element closed before the edit (that
    // ">" is styled again, as the whole text would style it), or at the text start.
    int restart = std::min(start, before) - 1;
    while (restart >= 0 && styles[restart] != CloseTagEnd)
        --restart;

    // Everything behind the restart moves with the edit: elements, their ends, their attributes.
    auto first = std::upper_bound(d->ordered.begin(), d->ordered.end(), restart,
                                  [](int position, const ElementNode* element) { return position < element->position(); });
    d->windowBegin = d->nextWindow = int(first - d->ordered.begin());
    for (int i = d->windowBegin; i < d->ordered.size(); ++i) {
        ElementNode* element = d->ordered[i];
        if (element->position() >= start && element->position() < end)
            d->deletedTags.insert(element);
        element->setPosition(shifted(element->position(), start, end, delta));
        element->setEndPosition(shifted(element->endPosition(), start, end, delta));
        for (AttributeNode* attribute : element->attributeList())
            attribute->setPosition(shifted(attribute->position(), start, end, delta));
    }

    if (delta <= 0) {
        const int from = std::min(start, before);
        const int to = std::min(end, before);
        if (to > from)
            styles.remove(from, to - from);
    } else {
        styles.insert(std::min(start, before), delta, Outside);
    }

    d->rangeStart = std::max(restart, 0);
    d->rangeEnd = int(script.size());
    d->lastStyled = restart;
    d->codeBeforeAtLast = restart >= 0 ? styles[restart] : Outside;
    d->codeBeforeAtLastKnown = restart >= 0;
    d->unchangedFrom = start + std::max(delta, 0);
    d->resyncPosition = -1;
    d->current = nullptr;
    d->parser->parse(script, d->rangeStart, int(script.size()));
}

// ---- what the parser reports

// Moves the elements whose open tags the parse has passed into the pending list.
void ScriptModelPrivate::takePassedElements(int upTo, bool inclusive)
{
    while (nextWindow < ordered.size()) {
        ElementNode* element = ordered[nextWindow];
        const bool passed = inclusive ? element->position() <= upTo : element->position() < upTo;
        if (!passed && !deletedTags.contains(element))
            break;
        element->flagAttributesStale();
        pending.append(element);
        ++nextWindow;
    }
}

// The pending element an open tag at beginType belongs to: one at that very position, else the
// first whose text holds it.
ElementNode* ScriptModelPrivate::takePending(int beginType)
{
    auto found = std::find_if(pending.begin(), pending.end(),
                              [beginType](const ElementNode* e) { return e->position() == beginType; });
    if (found == pending.end())
        found = std::find_if(pending.begin(), pending.end(), [beginType](const ElementNode* e) {
            return e->position() <= beginType && beginType <= e->endPosition();
        });
    if (found == pending.end())
        return nullptr;
    ElementNode* element = *found;
    pending.erase(found);
    return element;
}

void ScriptModel::addElement(QString type, QString name, int beginType, int endType)
{
    Q_UNUSED(endType);
    d->current = nullptr;
    const arvella::ElementTypeCode code = arvella::elementTypeCode(type);
    if (code < 0)
        return;
    d->takePassedElements(beginType, true);
    ElementNode* element = d->takePending(beginType);
    if (element == nullptr) {
        d->createElement(type, name, beginType);
        return;
    }
    emit elementAboutToBeUpdated(element, name, code, beginType);
    const QString oldKey = element->qualifiedName().toLower();
    element->setNameAndType(name, code);
    element->setPosition(beginType);
    // As a new element: an element that is not finished again ends at its open tag.
    element->setEndPosition(beginType);
    element->flagAttributesStale();
    d->deletedTags.remove(element);
    if (element->qualifiedName().toLower() != oldKey)
        d->rekeyElement(element, oldKey);
    emit elementUpdated(element, QString(), code, beginType);
    d->reread.append(element);
    d->current = element;
}

void ScriptModelPrivate::createElement(const QString& type, const QString& name, int beginType)
{
    const arvella::ElementTypeCode code = arvella::elementTypeCode(type);
    if (code < 0)
        return;
    auto* element = new ElementNode(name, beginType, code);
    map.insert(element->qualifiedName().toLower(), element);
    created.append(element);
    emit owner->elementAdded(element);
    current = element;
}

void ScriptModelPrivate::rekeyElement(ElementNode* element, const QString& oldKey)
{
    map.remove(oldKey, element);
    map.insert(element->qualifiedName().toLower(), element);
}

void ScriptModel::addAttribute(QString attribute, int position)
{
    if (d->current != nullptr)
        d->addAttributeTo(d->current, attribute, position);
}

void ScriptModelPrivate::addAttributeTo(ElementNode* element, const QString& name, int position)
{
    for (AttributeNode* attribute : element->attributeList()) {
        if (attribute->qualifiedName() == name) {
            attribute->setStale(false);
            attribute->setPosition(position);
            emit owner->attributeUpdated(attribute);
            return;
        }
    }
    auto* attribute = new AttributeNode(name, position, element);
    emit owner->attributeAboutToAddBeAdded(element, attribute);
    element->attributeList().append(attribute);
    emit owner->attributeAdded(element, attribute);
}

void ScriptModel::updateElementEndPosition(int position)
{
    if (d->current == nullptr)
        return;
    d->finishElement(d->current, position);
    d->current = nullptr;
}

void ScriptModelPrivate::finishElement(ElementNode* element, int endPosition)
{
    element->setEndPosition(endPosition);
    dropStaleAttributes(element);
}

void ScriptModelPrivate::dropStaleAttributes(ElementNode* element)
{
    QList<AttributeNode*>& attributes = element->attributeList();
    for (int i = 0; i < attributes.size();) {
        AttributeNode* attribute = attributes[i];
        if (!attribute->isStale()) {
            ++i;
            continue;
        }
        emit owner->attributeAboutToAddBeRemoved(element, attribute, i);
        attributes.removeAt(i);
        emit owner->attributeRemoved(element, attribute, i);
        delete attribute;
    }
}

void ScriptModelPrivate::removeElement(ElementNode* element)
{
    map.remove(element->qualifiedName().toLower(), element);
    emit owner->elementRemoved(element);
    delete element;
}

// The window of elements the parse passed becomes the elements it found there, in position order.
void ScriptModelPrivate::closeWindow()
{
    QList<ElementNode*> found = reread + created;
    std::sort(found.begin(), found.end(),
              [](const ElementNode* a, const ElementNode* b) { return a->position() < b->position(); });
    QList<ElementNode*> rebuilt;
    rebuilt.reserve(ordered.size() - (nextWindow - windowBegin) + found.size());
    rebuilt.append(ordered.mid(0, windowBegin));
    rebuilt.append(found);
    rebuilt.append(ordered.mid(nextWindow));
    ordered = std::move(rebuilt);
    windowBegin = nextWindow = 0;
}

void ScriptModel::complete()
{
    d->rangeStart = d->rangeEnd = -1;
    d->current = nullptr;
    if (d->fullParse) {
        emit completed();
        d->fullParse = false;
    }
    // Behind a resynchronised parse the elements are those read before; up to it, the parse has
    // passed every open tag.
    if (d->resyncPosition >= 0)
        d->takePassedElements(d->resyncPosition, false);
    else
        d->takePassedElements(INT_MAX, true);
    // Elements read again but not finished keep only the attributes found again.
    for (ElementNode* element : std::as_const(d->reread))
        d->dropStaleAttributes(element);
    const QList<ElementNode*> gone = d->pending;
    d->pending.clear();
    for (ElementNode* element : gone)
        d->removeElement(element);
    d->closeWindow();
    d->created.clear();
    d->reread.clear();
    d->deletedTags.clear();
    d->unchangedFrom = d->resyncPosition = -1;
    emit setStyleList(&d->styles);
}
