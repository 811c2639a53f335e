/*
 * Binds each built-in keyword code to the callback that runs it and hands the pairs to a Script as
 * Function objects. The BuiltIns table drives everything: registerBuiltInFunctions walks it from
 * top to bottom, asks callbackOf for the callback of each row and passes a new Function to
 * Script::addFunction. Selector and statistics rows carry no callback; theirs is found from the
 * keyword code during registration. The table is constant, so setting up one script leaves nothing
 * behind here that could affect the next.
 */
#include "engine/expressions/BuiltInFunctions.h"

#include "engine/expressions/BuiltInCallbacks.h"
#include "engine/expressions/SelectorFunctions.h"
#include "engine/expressions/StatisticsFunctions.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Function.h"
#include "engine/script/Script.h"

#include <memory>

namespace arvella {

namespace {

// How a built-in is registered and where its callback comes from.
enum class Binding {
    ScriptMethod, // "script.keyword", with the callback given (none: the script's callFunction)
    Global,       // the bare keyword, with the callback given
    Selector,     // the bare keyword, bound to inlineSelectorCallback
    Statistics,   // the bare keyword, bound to statisticsFunctionCallback
};

// One row of BuiltIns. {fn::abs, Binding::Global, &builtin::abs} registers builtin::abs directly,
// while {fn::count, Binding::Statistics, nullptr} leaves the choice of callback to
// statisticsFunctionCallback.
struct BuiltIn
{
    // Names the keyword for Function and is also the key given to the selector and statistics
    // lookups, so a row must carry the binding of the group its code belongs to.
    FunctionCode code;
    // Settles two things at once: where callbackOf takes the callback from, and whether the
    // function is registered as global.
    Binding binding;
    // Read only for ScriptMethod and Global rows. A callback written into a Selector or Statistics
    // row would have no effect.
    FunctionCallback callback;
};

// Every built-in of the script object, in registration order.
const BuiltIn BuiltIns[] = {
    {fn::abort, Binding::ScriptMethod, &builtin::abort},
    {fn::debugbreak, Binding::ScriptMethod, nullptr},
    {fn::abs, Binding::Global, &builtin::abs},
    {fn::mod, Binding::Global, &builtin::mod},
    {fn::ipart, Binding::Global, &builtin::ipart},
    {fn::fpart, Binding::Global, &builtin::fpart},
    {fn::min, Binding::Global, &builtin::min},
    {fn::max, Binding::Global, &builtin::max},
    {fn::pow, Binding::Global, &builtin::pow},
    {fn::sqrt, Binding::Global, &builtin::sqrt},
    {fn::sin, Binding::Global, &builtin::sin},
    {fn::sinh, Binding::Global, &builtin::sinh},
    {fn::asin, Binding::Global, &builtin::asin},
    {fn::cos, Binding::Global, &builtin::cos},
    {fn::cosh, Binding::Global, &builtin::cosh},
    {fn::acos, Binding::Global, &builtin::acos},
    {fn::tan, Binding::Global, &builtin::tan},
    {fn::tanh, Binding::Global, &builtin::tanh},
    {fn::atan, Binding::Global, &builtin::atan},
    {fn::atan2, Binding::Global, &builtin::atan2},
    {fn::log, Binding::Global, &builtin::log},
    {fn::ln, Binding::Global, &builtin::ln},
    {fn::exp, Binding::Global, &builtin::exp},
    {fn::logn, Binding::Global, &builtin::logn},
    {fn::round, Binding::Global, &builtin::round},
    {fn::ceil, Binding::Global, &builtin::ceil},
    {fn::floor, Binding::Global, &builtin::floor},
    {fn::rand, Binding::Global, &builtin::rand},
    {fn::deg, Binding::Global, &builtin::deg},
    {fn::rad, Binding::Global, &builtin::rad},
    {fn::ifelse, Binding::Global, &builtin::ifelse},
    {fn::select, Binding::Global, &builtin::select},
    {fn::clip, Binding::Global, &builtin::clip},
    {fn::length, Binding::Global, &builtin::length},
    {fn::tolower, Binding::Global, &builtin::tolower},
    {fn::toupper, Binding::Global, &builtin::toupper},
    {fn::concat, Binding::Global, &builtin::concat},
    {fn::capitalize, Binding::Global, &builtin::capitalize},
    {fn::search, Binding::Global, &builtin::search},
    {fn::replaceall, Binding::Global, &builtin::replaceall},
    {fn::contains, Binding::Global, &builtin::contains},
    {fn::substring, Binding::Global, &builtin::substring},
    {fn::startswith, Binding::Global, &builtin::startswith},
    {fn::endswith, Binding::Global, &builtin::endswith},
    {fn::trim, Binding::Global, &builtin::trim},
    {fn::trimright, Binding::Global, &builtin::trimright},
    {fn::trimleft, Binding::Global, &builtin::trimleft},
    {fn::format, Binding::Global, &builtin::format},
    {fn::evaluate, Binding::Global, &builtin::evaluate},
    {fn::constant, Binding::Selector, nullptr},
    {fn::noreplace, Binding::Selector, nullptr},
    {fn::random, Binding::Selector, nullptr},
    {fn::noreplacecorrect, Binding::Selector, nullptr},
    {fn::noreplaceerror, Binding::Selector, nullptr},
    {fn::noreplacenorepeat, Binding::Selector, nullptr},
    {fn::replace, Binding::Selector, nullptr},
    {fn::replacenorepeat, Binding::Selector, nullptr},
    {fn::sequence, Binding::Selector, nullptr},
    {fn::correctcount, Binding::Statistics, nullptr},
    {fn::correctstreak, Binding::Statistics, nullptr},
    {fn::count, Binding::Statistics, nullptr},
    {fn::errorcount, Binding::Statistics, nullptr},
    {fn::errorstreak, Binding::Statistics, nullptr},
    {fn::inwindowcount, Binding::Statistics, nullptr},
    {fn::inwindowstreak, Binding::Statistics, nullptr},
    {fn::maxlatency, Binding::Statistics, nullptr},
    {fn::meanlatency, Binding::Statistics, nullptr},
    {fn::medianlatency, Binding::Statistics, nullptr},
    {fn::minlatency, Binding::Statistics, nullptr},
    {fn::notinwindowcount, Binding::Statistics, nullptr},
    {fn::notinwindowstreak, Binding::Statistics, nullptr},
    {fn::percentcorrect, Binding::Statistics, nullptr},
    {fn::percentinwindow, Binding::Statistics, nullptr},
    {fn::sdlatency, Binding::Statistics, nullptr},
    {fn::selectedcount, Binding::Statistics, nullptr},
    {fn::sumlatency, Binding::Statistics, nullptr},
    {fn::totalcorrectcount, Binding::Statistics, nullptr},
    {fn::totalcount, Binding::Statistics, nullptr},
    {fn::totalerrorcount, Binding::Statistics, nullptr},
    {fn::totalinwindowcount, Binding::Statistics, nullptr},
    {fn::totalmaxlatency, Binding::Statistics, nullptr},
    {fn::totalmeanlatency, Binding::Statistics, nullptr},
    {fn::totalmedianlatency, Binding::Statistics, nullptr},
    {fn::totalminlatency, Binding::Statistics, nullptr},
    {fn::totalnotinwindowcount, Binding::Statistics, nullptr},
    {fn::totalnumcorrect, Binding::Statistics, nullptr},
    {fn::totalpercentcorrect, Binding::Statistics, nullptr},
    {fn::totalpercentinwindow, Binding::Statistics, nullptr},
    {fn::totalsdlatency, Binding::Statistics, nullptr},
    {fn::totalsumlatency, Binding::Statistics, nullptr},
    {fn::totaltrialcount, Binding::Statistics, nullptr},
    {fn::totalvarlatency, Binding::Statistics, nullptr},
    {fn::trialcount, Binding::Statistics, nullptr},
    {fn::unselectedcount, Binding::Statistics, nullptr},
    {fn::varlatency, Binding::Statistics, nullptr},
    {fn::clear, Binding::Global, &builtin::clear},
    {fn::reset, Binding::Global, &builtin::reset},
    {fn::insert, Binding::Global, &builtin::insert},
    {fn::remove, Binding::Global, &builtin::remove},
    {fn::getitem, Binding::Global, &builtin::getitem},
    {fn::setitem, Binding::Global, &builtin::setitem},
};

// Chooses the callback for one row. The lookups get the code and nothing else from the row; the
// other two bindings return the stored pointer unchanged, so debugbreak yields null and its
// Function is built with a null callback.
FunctionCallback callbackOf(const BuiltIn& builtIn)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when Binding grows. Without a case of its own, a new binding would end up with the row's
    // stored callback.
    switch (builtIn.binding) {
    case Binding::Selector:
        return inlineSelectorCallback(builtIn.code);
    case Binding::Statistics:
        return statisticsFunctionCallback(builtIn.code);
    case Binding::ScriptMethod:
    case Binding::Global:
        break;
    }
    return builtIn.callback;
}

} // namespace

// The position of a row decides when its function reaches addFunction, so moving rows changes the
// registration order. Each call builds a complete new set of Function objects for the given
// script; a second call for the same script would submit every keyword again.
void registerBuiltInFunctions(Script& script)
{
    for (const BuiltIn& builtIn : BuiltIns) {
        // Selector and Statistics rows count as global just like Global ones. Only the two
        // ScriptMethod rows, abort and debugbreak, give false here.
        const bool global = builtIn.binding != Binding::ScriptMethod;
        // The Function is passed as a temporary unique_ptr, so this loop keeps no pointer to it
        // and has nothing to release afterwards.
        script.addFunction(
            std::make_unique<Function>(&script, builtIn.code, callbackOf(builtIn), global));
    }
}

} // namespace arvella
