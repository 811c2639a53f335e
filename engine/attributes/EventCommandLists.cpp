/*
 * Turns an attribute code into a pointer to the matching list member: settingList picks the list
 * for the branch and stop codes itself and passes every other code to commandList, so the result
 * points into this object, is valid only while it lives, and is null for an unknown code.
 */
#include "engine/attributes/EventCommandLists.h"

#include "engine/language/KeywordCodes.h"

namespace arvella {

ExpressionSettingList* EventCommandLists::commandList(AttributeCode code)
{
    switch (code) {
    case attr::onexptbegin:
        return &onExptBegin;
    case attr::onexptend:
        return &onExptEnd;
    case attr::onblockbegin:
        return &onBlockBegin;
    case attr::onblockend:
        return &onBlockEnd;
    case attr::ontrialbegin:
        return &onTrialBegin;
    case attr::ontrialend:
        return &onTrialEnd;
    case attr::skip:
        return &skip;
    case attr::quit:
        return &quit;
    case attr::iscorrectresponse:
        return &isCorrectResponse;
    case attr::isvalidresponse:
        return &isValidResponse;
    case attr::undodraw:
        return &undoDraw;
    case attr::onprepare:
        return &onPrepare;
    case attr::onmessagereceived:
        return &onMessageReceived;
    default:
        return nullptr;
    }
}

ExpressionSettingList* EventCommandLists::settingList(AttributeCode code)
{
    switch (code) {
    // These three codes share one list, which keeps their relative script order; separate lists
    // would lose it.
    case attr::branch:
    case attr::correcttarget:
    case attr::latencytarget:
        return &branch;
    case attr::stop:
        return &stop;
    default:
        return commandList(code);
    }
}

} // namespace arvella
