/*
 * Makes a survey item that only shows text: question settings go past SurveyItem to Element, and
 * the answer is an empty string.
 */
#include "engine/survey/CaptionItem.h"

#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"

namespace arvella {

CaptionItem::CaptionItem(const QString& name, ElementTypeCode type)
    : SurveyItem(name, QString(), type)
{
}

bool CaptionItem::setAttribute(AttributeCommand& command)
{
    switch (command.code) {
    // Settings of questions: a caption has no answer to check, require or show.
    case attr::correctresponse:
    case attr::orientation:
    case attr::required:
    case attr::responsefontstyle:
    case attr::validresponse:
        return Element::setAttribute(command);
    default:
        return SurveyItem::setAttribute(command);
    }
}

const QString& CaptionItem::answer(qint32)
{
    // Static, because the caller gets a reference that must outlive the call.
    static const QString none;
    return none;
}

void CaptionItem::numberCaption(qint32)
{
    // -1 replaces whatever number comes in, so the caption shows none.
    SurveyItem::numberCaption(-1);
}

} // namespace arvella
