#pragma once

#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordLookup.h"

#include <QList>

namespace arvella {

class Element;

// The event commands and flow clauses of one element: each expression attribute appends its
// setting to its own list, in script order (two /ontrialbegin give two settings, run in that
// order). The event, stimulus and listener classes hold one of these and run the lists with
// runCommands when the event fires. The lists own their settings; the instruction-page lists only
// observe page elements, which the script owns.
class EventCommandLists
{
public:
    ExpressionSettingList onExptBegin;
    ExpressionSettingList onExptEnd;
    ExpressionSettingList onBlockBegin;
    ExpressionSettingList onBlockEnd;
    ExpressionSettingList onTrialBegin;
    ExpressionSettingList onTrialEnd;
    ExpressionSettingList skip;
    ExpressionSettingList quit;
    ExpressionSettingList isCorrectResponse;
    ExpressionSettingList isValidResponse;
    ExpressionSettingList undoDraw;
    ExpressionSettingList onPrepare;
    ExpressionSettingList onMessageReceived;
    // /branch, and /correcttarget and /latencytarget of a block, in script order.
    ExpressionSettingList branch;
    ExpressionSettingList stop;
    QList<Element*> preInstructions;
    QList<Element*> postInstructions;

    // The command list of a plain expression attribute (the on... events, skip, quit,
    // iscorrectresponse, isvalidresponse, undodraw), or null for any other code.
    ExpressionSettingList* commandList(AttributeCode code);
    // The list the attribute fills, for every code that Element::parseEventCommand accepts
    // except the page lists; null otherwise.
    ExpressionSettingList* settingList(AttributeCode code);
};

} // namespace arvella
