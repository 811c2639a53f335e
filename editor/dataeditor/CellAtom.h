#pragma once

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <atomic>

// One distinct cell text of the data editor, shared by every cell that holds it in every open
// data document: the text, its hash, the display variant the table model hands out, and what is
// worked out once per value (whether it matches the current search, its measured size).
struct CellAtomData
{
    CellAtomData(QString text, size_t hash);

    std::atomic<int> refCount{0};
    QString text;
    size_t hash;
    QVariant displayValue;
    bool searchMatch = false;
    QSize sizeHint{-1, -1};
};

// An interned, reference-counted cell text. Two atoms are equal exactly when their texts are equal
// code unit by code unit, and then they point to the same entry, so comparing cells compares two
// pointers. Atoms live on the GUI thread only: the pool has no lock.
class CellAtom
{
public:
    // The empty text.
    CellAtom();
    explicit CellAtom(const QString& text);
    explicit CellAtom(QStringView text);
    CellAtom(const CellAtom& other) noexcept;
    CellAtom& operator=(const CellAtom& other) noexcept;
    ~CellAtom();

    // Interns a slice of a larger text; the slice is copied only when its text is new to the pool.
    static CellAtom fromRef(QStringView slice) { return CellAtom(slice); }
    static QList<CellAtom> fromRefList(const QList<QStringView>& slices);

    // The atom of the empty text: the filler of short rows and of inserted rows and columns, and
    // what a deletion leaves. Made on first use and kept for the program's whole life.
    static const CellAtom& emptyAtom();

    // The number of distinct texts in the pool (the empty text included once it has been made).
    static qsizetype poolSize();
    // Forgets every measured size (the font of the data views changed).
    static void clearSizeHints();

    const QString& text() const { return m_data->text; }
    size_t hash() const { return m_data->hash; }
    const QVariant& displayValue() const { return m_data->displayValue; }
    bool searchMatch() const { return m_data->searchMatch; }
    void setSearchMatch(bool match) const { m_data->searchMatch = match; }
    QSize sizeHint() const { return m_data->sizeHint; }
    void setSizeHint(QSize size) const { m_data->sizeHint = size; }
    int refCount() const { return m_data->refCount.load(); }
    // The entry itself, to tell whether two atoms share it.
    const CellAtomData* entry() const { return m_data; }

    bool operator==(const CellAtom& other) const { return m_data == other.m_data; }
    bool operator!=(const CellAtom& other) const { return m_data != other.m_data; }

private:
    explicit CellAtom(CellAtomData* data) noexcept;
    static CellAtomData* intern(QStringView text);
    static void release(CellAtomData* data);

    CellAtomData* m_data;
};

inline size_t qHash(const CellAtom& atom, size_t seed = 0) noexcept
{
    return atom.hash() ^ seed;
}

// The hidden values of one filtered column.
using CellAtomSet = QSet<CellAtom>;
// One row of a table, or the distinct values of one column.
using CellAtomList = QList<CellAtom>;

Q_DECLARE_METATYPE(CellAtom)
