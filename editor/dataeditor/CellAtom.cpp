#include "editor/dataeditor/CellAtom.h"

#include <QHash>

namespace {

// The process-wide pool: each key views the text of its own entry, so a key costs no copy, and a
// slice of a loaded file can be looked up without making a string of it. The pool holds no
// reference; an entry removes itself when its last atom goes.
using CellAtomPool = QHash<QStringView, CellAtomData*>;

// Made on first use and never destroyed, so atoms held by statics of any file, or released while
// the program exits, always find it.
CellAtomPool& pool()
{
    static CellAtomPool* const instance = new CellAtomPool;
    return *instance;
}

} // namespace

CellAtomData::CellAtomData(QString text, size_t hash)
    : text(std::move(text)), hash(hash), displayValue(this->text)
{
}

CellAtom::CellAtom() : CellAtom(emptyAtom()) {}

CellAtom::CellAtom(const QString& text) : CellAtom(QStringView(text)) {}

CellAtom::CellAtom(QStringView text) : m_data(intern(text))
{
    m_data->refCount.fetch_add(1, std::memory_order_relaxed);
}

CellAtom::CellAtom(CellAtomData* data) noexcept : m_data(data)
{
    m_data->refCount.fetch_add(1, std::memory_order_relaxed);
}

CellAtom::CellAtom(const CellAtom& other) noexcept : CellAtom(other.m_data) {}

CellAtom& CellAtom::operator=(const CellAtom& other) noexcept
{
    if (m_data != other.m_data) {
        other.m_data->refCount.fetch_add(1, std::memory_order_relaxed);
        CellAtomData* const old = m_data;
        m_data = other.m_data;
        release(old);
    }
    return *this;
}

CellAtom::~CellAtom()
{
    release(m_data);
}

QList<CellAtom> CellAtom::fromRefList(const QList<QStringView>& slices)
{
    QList<CellAtom> atoms;
    atoms.reserve(slices.size());
    for (const QStringView slice : slices)
        atoms.append(CellAtom(slice));
    return atoms;
}

const CellAtom& CellAtom::emptyAtom()
{
    static const CellAtom* const empty = new CellAtom(intern(QStringView()));
    return *empty;
}

qsizetype CellAtom::poolSize()
{
    return pool().size();
}

void CellAtom::clearSizeHints()
{
    for (CellAtomData* data : std::as_const(pool()))
        data->sizeHint = QSize(-1, -1);
}

CellAtomData* CellAtom::intern(QStringView text)
{
    CellAtomPool& entries = pool();
    const size_t hash = qHash(text);
    const auto found = entries.constFind(text);
    if (found != entries.constEnd())
        return found.value();
    auto* const data = new CellAtomData(text.toString(), hash);
    entries.insert(QStringView(data->text), data);
    return data;
}

void CellAtom::release(CellAtomData* data)
{
    if (data->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    pool().remove(QStringView(data->text));
    delete data;
}
