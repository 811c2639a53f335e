/*
 * Combines one statistics property over several elements into a single number, for the built-in
 * functions an expression can call. A table row gives each function its property, its way of
 * combining and, where needed, a trial count as weight. statisticsFunctionCallback finds the row
 * for a function code and hands out the callback generated for that row's index. When called, the
 * callback passes its row to evaluate, which gathers the readings from the arguments first and
 * then reduces them with one helper chosen by the row. Nothing is cached between calls, so a
 * result reflects the property values at the moment of the call.
 */
#include "engine/expressions/StatisticsFunctions.h"

#include "engine/expressions/Statistics.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/model/Property.h"

#include <QtNumeric>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace arvella {

namespace {

// How the readings of several elements become one result; evaluate maps each value to its helper
// and to an integer or double result. PooledDeviation has no helper of its own, being the square
// root of the PooledVariance result.
enum class Combination
{
    Sum,
    Maximum,
    NonZeroMinimum,
    WeightedMean,
    PooledVariance,
    PooledDeviation,
    Median,
};

// One row of the table: which function, how it combines, and what it reads from each element.
struct StatisticsFunction
{
    FunctionCode code;
    Combination combination;
    // Usually the property with the function's own name, but sdlatency and totalsdlatency read the
    // variance, because variances can be pooled by trial count while standard deviations can't be
    // averaged directly.
    PropertyCode property;
    PropertyCode weight; // the trial count that weighs or pools the property; -1 for none
};

// A row's position doubles as the template index of its callback, so rows may be reordered or
// added freely as long as Callbacks is built from this same array. Rows that combine by
// WeightedMean, PooledVariance, PooledDeviation or Median need a weight: without one,
// Reading::weight keeps its default value.
constexpr StatisticsFunction StatisticsFunctions[] = {
    {fn::correctcount, Combination::Sum, prop::correctcount, -1},
    {fn::correctstreak, Combination::Sum, prop::correctstreak, -1},
    {fn::count, Combination::Sum, prop::count, -1},
    {fn::errorcount, Combination::Sum, prop::errorcount, -1},
    {fn::errorstreak, Combination::Sum, prop::errorstreak, -1},
    {fn::inwindowcount, Combination::Sum, prop::inwindowcount, -1},
    {fn::inwindowstreak, Combination::Sum, prop::inwindowstreak, -1},
    {fn::maxlatency, Combination::Maximum, prop::maxlatency, -1},
    {fn::meanlatency, Combination::WeightedMean, prop::meanlatency, prop::trialcount},
    {fn::medianlatency, Combination::Median, prop::medianlatency, prop::trialcount},
    {fn::minlatency, Combination::NonZeroMinimum, prop::minlatency, -1},
    {fn::notinwindowcount, Combination::Sum, prop::notinwindowcount, -1},
    {fn::notinwindowstreak, Combination::Sum, prop::notinwindowstreak, -1},
    {fn::percentcorrect, Combination::WeightedMean, prop::percentcorrect, prop::trialcount},
    {fn::percentinwindow, Combination::WeightedMean, prop::percentinwindow, prop::trialcount},
    {fn::sdlatency, Combination::PooledDeviation, prop::varlatency, prop::trialcount},
    {fn::selectedcount, Combination::Sum, prop::selectedcount, -1},
    {fn::sumlatency, Combination::Sum, prop::sumlatency, -1},
    {fn::totalcorrectcount, Combination::Sum, prop::totalcorrectcount, -1},
    {fn::totalcount, Combination::Sum, prop::totalcount, -1},
    {fn::totalerrorcount, Combination::Sum, prop::totalerrorcount, -1},
    {fn::totalinwindowcount, Combination::Sum, prop::totalinwindowcount, -1},
    {fn::totalmaxlatency, Combination::Maximum, prop::totalmaxlatency, -1},
    {fn::totalmeanlatency, Combination::WeightedMean, prop::totalmeanlatency,
     prop::totaltrialcount},
    {fn::totalmedianlatency, Combination::Median, prop::totalmedianlatency, prop::totaltrialcount},
    {fn::totalminlatency, Combination::NonZeroMinimum, prop::totalminlatency, -1},
    {fn::totalnotinwindowcount, Combination::Sum, prop::totalnotinwindowcount, -1},
    {fn::totalnumcorrect, Combination::Sum, prop::totalnumcorrect, -1},
    {fn::totalpercentcorrect, Combination::WeightedMean, prop::totalpercentcorrect,
     prop::totaltrialcount},
    {fn::totalpercentinwindow, Combination::WeightedMean, prop::totalpercentinwindow,
     prop::totaltrialcount},
    {fn::totalsdlatency, Combination::PooledDeviation, prop::totalvarlatency,
     prop::totaltrialcount},
    {fn::totalsumlatency, Combination::Sum, prop::totalsumlatency, -1},
    {fn::totaltrialcount, Combination::Sum, prop::totaltrialcount, -1},
    {fn::totalvarlatency, Combination::PooledVariance, prop::totalvarlatency,
     prop::totaltrialcount},
    {fn::trialcount, Combination::Sum, prop::trialcount, -1},
    {fn::unselectedcount, Combination::Sum, prop::unselectedcount, -1},
    {fn::varlatency, Combination::PooledVariance, prop::varlatency, prop::trialcount},
};

constexpr int StatisticsFunctionCount = int(std::size(StatisticsFunctions));

// The element an argument names: an element reference, a property reference that stands for
// one, or a selector reference, which names the counter or list itself (reading it would select).
Element* argumentElement(const ExpressionValue& argument)
{
    // Tested before isReference() and resolved(), since resolving a selector would make it select
    // and change its state.
    if (argument.type() == ExpressionValue::Type::SelectorReference)
        return dynamic_cast<Element*>(argument.selector());
    const ExpressionValue value = argument.isReference() ? argument.resolved() : argument;
    return value.type() == ExpressionValue::Type::ElementReference ? value.element() : nullptr;
}

// The element's property of the code, read now; none when the element does not register it.
std::optional<ExpressionValue> readProperty(Element* element, PropertyCode code)
{
    // A null element, from an argument that names none, ends up as "no property" here, so
    // readArguments needs no check of its own.
    Property* property = element ? element->findProperty(propertyKeyword(code)) : nullptr;
    if (!property)
        return std::nullopt;
    return property->value().resolved();
}

// One argument's contribution: the property and, when the function weighs, the weight.
struct Reading
{
    ExpressionValue value;
    ExpressionValue weight;
};

// Collects the readings in argument order. An argument is dropped whole when it names no element
// or lacks either the property or the weight, so the list can be empty although arguments were
// given. An element passed twice is read twice and counts twice.
std::vector<Reading> readArguments(const StatisticsFunction& function,
                                   const ExpressionValueList& arguments)
{
    std::vector<Reading> readings;
    for (const ExpressionValue& argument : arguments) {
        Element* element = argumentElement(argument);
        std::optional<ExpressionValue> value = readProperty(element, function.property);
        if (!value)
            continue;
        Reading reading{std::move(*value), ExpressionValue()};
        if (function.weight >= 0) {
            std::optional<ExpressionValue> weight = readProperty(element, function.weight);
            if (!weight)
                continue;
            reading.weight = std::move(*weight);
        }
        readings.push_back(std::move(reading));
    }
    return readings;
}

// Integer sum. qAddOverflow stores the wrapped value in total even when it reports overflow, so
// total has to be overwritten with the limit. An addition can only overflow in the direction of
// the value being added, hence the choice by its sign.
qint64 sum(const std::vector<Reading>& readings)
{
    qint64 total = 0;
    for (const Reading& reading : readings) {
        const qint64 value = reading.value.toInteger();
        // Saturates instead of wrapping.
        if (qAddOverflow(total, value, &total))
            total = value > 0 ? std::numeric_limits<qint64>::max()
                              : std::numeric_limits<qint64>::min();
    }
    return total;
}

// Starting from 0 means negative values never win and an empty list gives 0.
double maximum(const std::vector<Reading>& readings)
{
    double result = 0.0;
    for (const Reading& reading : readings) {
        const double value = reading.value.toDouble();
        if (value >= result)
            result = value;
    }
    return result;
}

// Events that have not run yet show a minimum of 0; they are passed over.
double nonZeroMinimum(const std::vector<Reading>& readings)
{
    double result = 0.0;
    for (const Reading& reading : readings) {
        const double value = reading.value.toDouble();
        // A result of 0 means "nothing found yet", so the next value is taken whatever it is. The
        // values 0, 300, 0, 250 give 0, then 300, stay at 300 over the second 0, and end at 250.
        if (result == 0.0)
            result = value;
        else if (reading.value.isNumber() && value != 0.0)
            result = std::min(result, value);
    }
    return result;
}

// Means 400 over 10 trials and 500 over 30 give (4000 + 15000) / 40 = 475, where a plain average
// would give 450. With no weight to divide by, the sum of products is returned, which is 0 for an
// empty list or when every count is 0.
double weightedMean(const std::vector<Reading>& readings)
{
    double products = 0.0;
    double weights = 0.0;
    for (const Reading& reading : readings) {
        const double weight = reading.weight.toDouble();
        products += reading.value.toDouble() * weight;
        weights += weight;
    }
    return weights > 0.0 ? products / weights : products;
}

// Weighs each variance by its degrees of freedom: variance 100 over 5 trials and 40 over 3 give (4
// * 100 + 2 * 40) / 7, about 68.6. Differences between the elements' means don't enter the result.
double pooledVariance(const std::vector<Reading>& readings)
{
    double counts = 0.0;
    double squares = 0.0;
    for (const Reading& reading : readings) {
        const double count = double(reading.weight.toInteger());
        // An element without trials would otherwise add -1 times its variance.
        if (count == 0.0)
            continue;
        counts += count;
        squares += (count - 1.0) * reading.value.toDouble();
    }
    // A total of one trial would divide by zero.
    return counts > 1.0 ? squares / (counts - 1.0) : 0.0;
}

// The element at a position of the pooled trials, where every element stands for weight trials
// at its median; medians sorted ascending.
qint64 pooledAt(const std::vector<std::pair<qint64, qint64>>& medians, qint64 position)
{
    // Counts the trials covered so far. With medians 300 (2 trials) and 500 (3 trials), passed
    // becomes 2 and then 5, so positions 0 and 1 give 300 and positions 2 to 4 give 500.
    qint64 passed = 0;
    for (const auto& [median, weight] : medians) {
        passed += weight;
        if (position < passed)
            return median;
    }
    // Reached only for a position at or beyond the total weight. The list must not be empty, which
    // combinedMedian ensures.
    return medians.back().first;
}

// Median of the pooled trials, found from weights instead of by expanding each median into as many
// copies as it has trials.
qint64 combinedMedian(const std::vector<Reading>& readings)
{
    if (readings.empty())
        return 0;
    if (readings.size() == 1)
        return readings.front().value.toInteger();

    std::vector<std::pair<qint64, qint64>> medians;
    qint64 trials = 0;
    for (const Reading& reading : readings) {
        const qint64 weight = reading.weight.toInteger();
        if (weight > 0) {
            medians.emplace_back(reading.value.toInteger(), weight);
            trials += weight;
        }
    }
    // No element has trials: each median counts once.
    if (medians.empty()) {
        for (const Reading& reading : readings)
            medians.emplace_back(reading.value.toInteger(), 1);
        trials = qint64(medians.size());
    }
    // Pairs sort by median first, which is the order pooledAt relies on.
    std::sort(medians.begin(), medians.end());
    // Positions are 0-based. Five trials have their middle at position 2; four have two middles,
    // at positions 1 and 2, which Statistics::middleOf combines.
    if (trials % 2 == 1)
        return pooledAt(medians, trials / 2);
    return Statistics::middleOf(pooledAt(medians, trials / 2 - 1), pooledAt(medians, trials / 2));
}

// Only a call without any arguments is an error, and it leaves result unwritten. Arguments that
// all contribute nothing still succeed, and each combination then yields 0.
ExpressionError evaluate(const StatisticsFunction& function, const ExpressionValueList& arguments,
                         ExpressionValue& result)
{
    if (arguments.isEmpty())
        return exprerr::WrongArgumentCount;
    const std::vector<Reading> readings = readArguments(function, arguments);
    switch (function.combination) {
    case Combination::Sum:
        result.setInt64(sum(readings));
        break;
    case Combination::Maximum:
        result.setDouble(maximum(readings));
        break;
    case Combination::NonZeroMinimum:
        result.setDouble(nonZeroMinimum(readings));
        break;
    case Combination::WeightedMean:
        result.setDouble(weightedMean(readings));
        break;
    case Combination::PooledVariance:
        result.setDouble(pooledVariance(readings));
        break;
    case Combination::PooledDeviation:
        result.setDouble(std::sqrt(pooledVariance(readings)));
        break;
    case Combination::Median:
        result.setInt64(combinedMedian(readings));
        break;
    }
    return exprerr::NoError;
}

// One callback per keyword: the table entry at Index.
template <int Index>
ExpressionError statisticsFunction(ExpressionSetting*, ExpressionNode*,
                                   const ExpressionValueList& arguments, ExpressionValue& result)
{
    // The callback signature has no room for a table row, so the row's index is fixed at compile
    // time as the template argument.
    return evaluate(StatisticsFunctions[Index], arguments, result);
}

// Expands the indexes 0, 1, 2 and so on into one callback instance each, in the same order, so
// that Callbacks[i] belongs to StatisticsFunctions[i].
template <int... Indexes>
constexpr std::array<FunctionCallback, sizeof...(Indexes)>
makeCallbacks(std::integer_sequence<int, Indexes...>)
{
    return {&statisticsFunction<Indexes>...};
}

constexpr auto Callbacks = makeCallbacks(std::make_integer_sequence<int, StatisticsFunctionCount>());

} // namespace

// Searches the table linearly by code; the index found is valid for both arrays.
FunctionCallback statisticsFunctionCallback(FunctionCode code)
{
    for (int i = 0; i < StatisticsFunctionCount; ++i) {
        if (StatisticsFunctions[i].code == code)
            return Callbacks[size_t(i)];
    }
    return nullptr;
}

} // namespace arvella
