#pragma once

#include "engine/attributes/EventList.h"
#include "engine/flow/Event.h"
#include "engine/language/KeywordCodes.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace arvella {

class Block;
class Selector;

// The <expt> element, the top of a run: shows its pre-instruction pages, runs the blocks its
// /blocks list selects position by position (a block's branch runs right after it, a sequence
// entry runs each of its blocks before the position advances), and shows its post-instruction
// pages. Blocks are numbered from 1 over the blocks that are not skipped; a run may start at a
// later block number, counting the ones before without running them. Its /timeout bounds the
// whole experiment: once it has passed, the running block ends after its trial and no other
// block starts. Ctrl+Q or the quit command end it after the block (the run then ends).
class Expt : public Event, public ExptServices
{
public:
    // The engine host's built-in placeholder experiment, without a name of its own.
    explicit Expt(Element* owner, const QString& text = QString(), int creationKind = Element::Numbered);
    Expt(const QString& name, const QString& baseText);
    ~Expt() override;

    // ---- PropertyBag
    bool getProperty(Property& property, ExpressionValue& value) override;

    // ---- Element
    bool setAttribute(AttributeCommand& command) override;
    // The first empty /blocks position is "block n is unassigned."; the listed blocks take the
    // expt as their parent.
    void validate() override;
    void collectSelectors(QList<Selector*>& selectors) override;
    void collectStimuli(QList<Element*>& stimuli) override;

    // ---- EventServices
    bool shouldSkip() override { return Event::shouldSkip(); }
    // Runs the experiment from block number first (1: all of it, with its pre-instructions).
    // False after a failure; true after an abort.
    bool run(qint32 first, qint32 unused) override;
    // ---- ExptServices
    Element* takeBranchTarget() override;

    // ---- Event
    // The current block's answers, else empty and -1.
    QString response() override;
    qint32 responseX() override;
    qint32 responseY() override;

    // ---- Expt's operations
    // onexptbegin (every time); the first time per run also the parents of the blocks, the
    // stimuli and selectors of the whole experiment and the time-out. True.
    virtual bool begin();

    // ---- State
    EventList& blockList() { return m_blockList; }
    qint32 blockCount() const { return m_blockCount; }
    Block* currentBlock() const { return m_currentBlock; }
    qint32 groupCount() const;
    qint32 currentGroupNumber() const;

protected:
    bool providesProperty(PropertyCode code, bool& readOnly) const override;

private:
    // The block that the current /blocks entry yields next; null when none.
    Block* selectFromEntry();
    ARSet* currentEntry() const;
    void showPages(const QList<Element*>& pages);

    qint32 m_blockCount = 0;
    Block* m_currentBlock = nullptr;
    EventList m_blockList;
    QList<Selector*> m_usedSelectors;
    Element* m_branchTarget = nullptr;
};

} // namespace arvella
