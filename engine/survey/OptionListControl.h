#pragma once

#include "engine/survey/SurveyControl.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace arvella {

class ARFont;
class RunList;

// What the windows of drop-down and list box items share: a list of single selection filled with
// the option texts in display order and nothing selected, the option values kept beside it in the
// same order, and the program's selection.
class OptionListControl : public SurveyControl
{
public:
    ~OptionListControl() override;

    // Makes the window at rect with font (the item's response font), the texts and the values,
    // or shows the window there is at rect again; false when it could not be made (silently) or
    // shown (reported).
    bool create(const PixelRect& rect, ARFont* font, const QStringList& texts, const QStringList& values);
    // The program's selection of the item at index; -1 clears the selection. False without a
    // window or for an index outside the list.
    bool select(qint32 index);
    // The selected index, or -1 (also without a window): never a row that only has the focus.
    qint32 currentSelection() const;
    // The value kept for the item at index; empty outside the list.
    QString value(qint32 index) const { return m_values.value(index); }
    // Gives the window the keyboard focus.
    void setFocus();

protected:
    // A drop-down list when listBox is false; source and line name the kind in a failed re-show's
    // report.
    OptionListControl(RunContext& context, bool listBox, QString source, qint32 reshowFailedLine);
    // The window just made and filled.
    virtual void made(RunList& list) { Q_UNUSED(list) }
    RunList* list() const;

private:
    bool m_listBox;
    QString m_source;
    qint32 m_reshowFailedLine;
    QStringList m_values;
};

} // namespace arvella
