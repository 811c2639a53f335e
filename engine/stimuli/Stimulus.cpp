#include "engine/stimuli/Stimulus.h"

#include "engine/language/KeywordTables.h"

namespace arvella {

Stimulus::Stimulus(const QString& name, const QString& baseText, ElementTypeCode type)
    : PlainElement(name, baseText, type)
{
}

Stimulus::Stimulus(Element* owner, const QString& text, int creationKind, ElementTypeCode type)
    : PlainElement(owner, text, creationKind, type)
{
}

Stimulus::~Stimulus() = default;

bool Stimulus::isStimulus() const
{
    return true;
}

bool Stimulus::draw()
{
    return true;
}

bool Stimulus::start()
{
    return true;
}

bool Stimulus::erase()
{
    return true;
}

bool Stimulus::isPlaying() const
{
    return false;
}

void Stimulus::addOnset(qint64) {}

bool Stimulus::cycleItems(qint32)
{
    return true;
}

void Stimulus::clearItems() {}

void Stimulus::resetSelection() {}

void Stimulus::removeItem(int) {}

void Stimulus::insertItemText(int, const QString&) {}

bool Stimulus::setItemText(int, const QString&)
{
    return false;
}

int Stimulus::itemCount() const
{
    return 0;
}

bool Stimulus::item(int, QString&) const
{
    return false;
}

void Stimulus::registerItemProperties() {}

void Stimulus::appendSelectorItem(int) {}

void Stimulus::removeSelectorItem(int) {}

bool Stimulus::isVisual() const
{
    return isVisualStimulusType(elementType());
}

bool Stimulus::contains(qint32 x, qint32 y) const
{
    const PixelRect area = rect();
    return area.width > 0 && area.height > 0 && x >= area.left && x < area.left + area.width && y >= area.top
           && y < area.top + area.height;
}

bool Stimulus::hasArea() const
{
    const PixelRect area = rect();
    return area.width > 0 && area.height > 0;
}

bool Stimulus::currentItemText(QString& text) const
{
    QString current;
    if (!item(m_currentItemNumber > 0 ? m_currentItemNumber - 1 : 0, current))
        return false;
    for (QChar& c : current) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x1A))
            c = u' ';
    }
    text = current.trimmed();
    return true;
}

Stimulus* Stimulus::fromElement(Element* element)
{
    if (!element || !element->isStimulus())
        return nullptr;
    return dynamic_cast<Stimulus*>(element);
}

} // namespace arvella
