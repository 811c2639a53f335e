// The script object's own properties and functions, as scripts see them ("script.currenttime").

#include "engine/script/Script.h"

#include "engine/expressions/BuiltInFunctions.h"
#include "engine/expressions/ExpressionError.h"
#include "engine/files/Path.h"
#include "engine/host/RunClock.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"

namespace arvella {

namespace {

// In registration order; groupassignmentcode is the only writable one.
constexpr PropertyCode ScriptProperties[] = {
    prop::currenttime,     prop::currenttrialnumber, prop::currentblocknumber,
    prop::startdate,       prop::starttime,          prop::elapsedtime,
    prop::groupid,         prop::subjectid,          prop::filename,
    prop::fullpath,        prop::applicationmode,    prop::groupassignmentcode,
    prop::currentexpt,     prop::currentblock,       prop::currenttrial,
    prop::trialcount,
};

// Null means that no such element is current; scripts then read an empty string.
QString baseNameOf(const Element* element)
{
    return element ? element->baseName() : QString();
}

} // namespace

void Script::registerProperties()
{
    // The second argument is the read-only flag, false just for the code that setProperty accepts,
    // so the two must change together. A code added to the list also needs a case in getProperty,
    // or reading it answers false.
    for (PropertyCode code : ScriptProperties)
        addProperty(code, code != prop::groupassignmentcode, -1, -1);
    registerFunctionsOnce();
}

void Script::registerFunctionsOnce()
{
    if (m_functionsRegistered)
        return;
    // Set before the call, so that a nested or repeated registration returns at the check above.
    // The flag is a member, so each Script registers its functions for itself.
    m_functionsRegistered = true;
    registerBuiltInFunctions(*this);
}

bool Script::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::currenttime:
        // Formatted anew at each read, such as "09:05:07", whereas startdate and starttime return
        // stored texts.
        value.setQuotedString(currentDateTimeText(QStringLiteral("hh:mm:ss")));
        return true;
    case prop::currenttrialnumber:
    // Two names for one counter, so they cannot differ.
    case prop::trialcount:
        value.setInt(m_trialCount);
        return true;
    case prop::currentblocknumber:
        value.setInt(m_blockCount);
        return true;
    case prop::startdate:
        value.setQuotedString(m_startDateText);
        return true;
    case prop::starttime:
        value.setQuotedString(m_startTimeText);
        return true;
    case prop::elapsedtime: {
        RunClock* clock = m_context->runClock();
        // Without a run clock the elapsed time reads as 0. The value is 64 bits wide because
        // milliseconds outgrow a signed 32-bit number after about 24.8 days.
        value.setInt64(clock ? clock->elapsedMs() : 0);
        return true;
    }
    case prop::groupid:
        value.setQuotedString(m_groupId);
        return true;
    case prop::subjectid:
        value.setQuotedString(m_subjectId);
        return true;
    case prop::filename:
        value.setQuotedString(m_fileName);
        return true;
    case prop::fullpath:
        value.setQuotedString(m_scriptPath);
        return true;
    case prop::applicationmode:
        value.setInt(webIdentity().applicationMode);
        return true;
    case prop::groupassignmentcode:
        value.setInt(m_groupAssignmentCode);
        return true;
    case prop::currentexpt:
        value.setQuotedString(baseNameOf(m_currentExpt));
        return true;
    case prop::currentblock:
        value.setQuotedString(baseNameOf(m_currentBlock));
        return true;
    case prop::currenttrial:
        value.setQuotedString(baseNameOf(m_currentTrial));
        return true;
    default:
        // The value is left untouched for a code not handled here.
        return false;
    }
}

bool Script::setProperty(Property& property, const ExpressionValue& value)
{
    if (property.code() != prop::groupassignmentcode)
        return false;
    m_groupAssignmentCode = qint32(value.resolved().toInteger());
    return true;
}

qint32 Script::callFunction(FunctionCode code, const ExpressionValueList&, ExpressionValue& result)
{
    // Set before any return, so the result is 0 even when the function is not supported. The
    // argument list is ignored.
    result.setInt(0);
    if (code != fn::debugbreak)
        return exprerr::NotSupported;
    // As Ctrl+D does, unless the window shows already. The engine library knows no run window: the
    // host's callback places the window over the one it made.
    if (m_context->debugWindowShowing())
        return exprerr::NoError;
    // A copy: the host's window may install another callback while it shows.
    const RunContext::DebugWindowCallback show = m_context->debugWindowCallback();
    // A host without a debug window is no error: the script simply runs on.
    if (!show)
        return exprerr::NoError;
    // Raised before the window opens: a debugbreak evaluated while it shows finds the flag set and
    // returns without opening a second one.
    m_context->setDebugWindowShowing(true);
    // The host's window is foreign code: a failure there must not end the run.
    try {
        show(nullptr, this);
    } catch (...) {
        notifyExecutionError(QStringLiteral("Attempt to show debug window failed."));
    }
    // Reached after a normal return and after a caught exception alike. Were the flag left set,
    // later debugbreak calls would return early and show nothing.
    m_context->setDebugWindowShowing(false);
    return exprerr::NoError;
}

} // namespace arvella
