// The mathematical built-ins: abs .. rad.

#include "engine/expressions/BuiltInCallbacks.h"
#include "engine/host/NumberFormat.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cfenv>
#include <cmath>

// The domain and range checks below read errno and the floating-point exception flags, which
// fast-math builds neither set nor keep.
#if defined(__FAST_MATH__)
#error "The mathematical built-ins need IEEE semantics: build without -ffast-math."
#endif

namespace arvella::builtin {

namespace {

// The floating-point exceptions that mean a domain error (invalid), a pole (division by zero) or
// a range error (overflow). Underflow is judged by errno alone: the library sets ERANGE when an
// underflow loses the result, while tiny exact results may raise the flag harmlessly.
constexpr int ErrorExceptions = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Runs compute with errno and the exception flags cleared, writes its double into result and
// judges the indicators: a domain or range error is 20, another errno 31.
template <class Compute>
ExpressionError computeChecked(ExpressionValue& result, Compute compute)
{
    // Neither indicator clears itself: the library never sets errno back to 0, and a raised flag
    // stays raised. Without this reset, a failure left by earlier code would turn a good result
    // into an error.
    errno = 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    // Stored before the indicators are read, so the computation cannot move past the test.
    volatile double value = compute();
    // Read straight after the computation, before any other call can change errno.
    const int error = errno;
    const int raised = std::fetestexcept(ErrorExceptions);
    // The double is stored on failure too, so a caller that gets OutOfRange for sqrt(-1) also
    // finds the NaN in result.
    result.setDouble(value);
    // Either indicator is enough, because a C library may report math errors through errno, the
    // flags or both. The square root of -1 raises invalid, ln 0 raises division by zero, and 10 to
    // the power 400 raises overflow.
    if (error == EDOM || error == ERANGE || raised != 0)
        return exprerr::OutOfRange;
    if (error != 0)
        return exprerr::Unknown;
    return exprerr::NoError;
}

// Turns a function of one double into the body of a built-in. The function is a template argument,
// so the lambda needs to capture only x.
template <double (*Function)(double)>
ExpressionError unary(const ExpressionValueList& arguments, ExpressionValue& result)
{
    if (arguments.size() != 1)
        return exprerr::WrongArgumentCount;
    // Converted before computeChecked starts, so that errno or flags touched by the conversion are
    // not charged to the function.
    const double x = arguments.at(0).toDouble();
    return computeChecked(result, [x] { return Function(x); });
}

// The two-argument counterpart of unary: both conversions come before the checked computation, and
// the argument order is passed on unchanged.
template <double (*Function)(double, double)>
ExpressionError binary(const ExpressionValueList& arguments, ExpressionValue& result)
{
    if (arguments.size() != 2)
        return exprerr::WrongArgumentCount;
    const double a = arguments.at(0).toDouble();
    const double b = arguments.at(1).toDouble();
    return computeChecked(result, [a, b] { return Function(a, b); });
}

// The library's functions by address, each with the one overload for double.
double sqrtOf(double x) { return std::sqrt(x); }
double sinOf(double x) { return std::sin(x); }
double sinhOf(double x) { return std::sinh(x); }
double asinOf(double x) { return std::asin(x); }
double cosOf(double x) { return std::cos(x); }
double coshOf(double x) { return std::cosh(x); }
double acosOf(double x) { return std::acos(x); }
double tanOf(double x) { return std::tan(x); }
double tanhOf(double x) { return std::tanh(x); }
double atanOf(double x) { return std::atan(x); }
// The ordinate comes first: atan2Of(1, 0) is a quarter turn, about 1.5708, while atan2Of(0, 1) is
// 0.
double atan2Of(double y, double x) { return std::atan2(y, x); }
double log10Of(double x) { return std::log10(x); }
double lnOf(double x) { return std::log(x); }
double expOf(double x) { return std::exp(x); }
double ceilOf(double x) { return std::ceil(x); }
double floorOf(double x) { return std::floor(x); }
// Cuts toward zero, so -2.75 gives -2 where floorOf gives -3.
double truncOf(double x) { return std::trunc(x); }
// The fraction keeps the sign of x: -2.75 splits into -2 and -0.75, and the whole part is dropped.
// This matches truncOf, so the two parts add up to x again.
double fractionOf(double x)
{
    double whole = 0.0;
    return std::modf(x, &whole);
}
// The remainder takes the sign of a: fmodOf(-7, 3) is -1, not 2. A zero b is a domain error, which
// computeChecked reports as OutOfRange.
double fmodOf(double a, double b) { return std::fmod(a, b); }
// A negative a with a fractional b is a domain error, and 0 to a negative power is a pole; both
// come out as OutOfRange.
double powOf(double a, double b) { return std::pow(a, b); }

// The least (least true) or greatest argument: a copy of it; the first of equal ones wins.
ExpressionError extreme(const ExpressionValueList& arguments, ExpressionValue& result, bool least)
{
    // Index 0 is taken as the first best without a comparison, so there must be at least one
    // argument.
    if (arguments.isEmpty())
        return exprerr::WrongArgumentCount;
    qsizetype best = 0;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const ExpressionValue& candidate = arguments.at(i);
        // The comparison is strict and is left to the values themselves, with no conversion to
        // double here. For the least of 3, 1, 1, best moves from 0 to 1 and stays there, as the
        // second 1 is not less than the first.
        const bool better = least ? candidate.lessThan(arguments.at(best))
                                  : candidate.greaterThan(arguments.at(best));
        if (better)
            best = i;
    }
    result = arguments.at(best);
    return exprerr::NoError;
}

} // namespace

ExpressionError abs(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                    ExpressionValue& result)
{
    if (arguments.size() != 1)
        return exprerr::WrongArgumentCount;
    const double x = arguments.at(0).toDouble();
    // Changing a sign cannot cause a domain or range error, so computeChecked is not needed. A NaN
    // fails the comparison and passes through unchanged.
    result.setDouble(x < 0 ? -x : x);
    return exprerr::NoError;
}

ExpressionError mod(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                    ExpressionValue& result)
{
    return binary<fmodOf>(arguments, result);
}

// The whole part stays a double; only round answers a 64-bit integer.
ExpressionError ipart(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                      ExpressionValue& result)
{
    return unary<truncOf>(arguments, result);
}

ExpressionError fpart(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                      ExpressionValue& result)
{
    return unary<fractionOf>(arguments, result);
}

ExpressionError min(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                    ExpressionValue& result)
{
    return extreme(arguments, result, true);
}

ExpressionError max(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                    ExpressionValue& result)
{
    return extreme(arguments, result, false);
}

ExpressionError pow(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                    ExpressionValue& result)
{
    return binary<powOf>(arguments, result);
}

ExpressionError sqrt(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                     ExpressionValue& result)
{
    return unary<sqrtOf>(arguments, result);
}

// The angle is in radians, as for cos and tan; rad converts from degrees first.
ExpressionError sin(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                    ExpressionValue& result)
{
    return unary<sinOf>(arguments, result);
}

// Grows exponentially, so an argument of about 711 or more overflows and gives OutOfRange; cosh
// has the same limit.
ExpressionError sinh(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                     ExpressionValue& result)
{
    return unary<sinhOf>(arguments, result);
}

// Defined from -1 to 1, like acos: an argument of 2 is a domain error and gives OutOfRange.
ExpressionError asin(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                     ExpressionValue& result)
{
    return unary<asinOf>(arguments, result);
}

ExpressionError cos(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                    ExpressionValue& result)
{
    return unary<cosOf>(arguments, result);
}

ExpressionError cosh(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                     ExpressionValue& result)
{
    return unary<coshOf>(arguments, result);
}

ExpressionError acos(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                     ExpressionValue& result)
{
    return unary<acosOf>(arguments, result);
}

// No double is exactly half of pi, so tan near it gives a huge finite number rather than a pole
// error.
ExpressionError tan(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                    ExpressionValue& result)
{
    return unary<tanOf>(arguments, result);
}

ExpressionError tanh(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                     ExpressionValue& result)
{
    return unary<tanhOf>(arguments, result);
}

// Answers between minus and plus half of pi, so the quadrant is lost; atan2 takes both coordinates
// and keeps it.
ExpressionError atan(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                     ExpressionValue& result)
{
    return unary<atanOf>(arguments, result);
}

ExpressionError atan2(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                      ExpressionValue& result)
{
    return binary<atan2Of>(arguments, result);
}

// The base is 10: 1000 gives 3. The natural logarithm is ln, and logn takes any base.
ExpressionError log(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                    ExpressionValue& result)
{
    return unary<log10Of>(arguments, result);
}

// Zero is a pole and a negative argument a domain error, both OutOfRange.
ExpressionError ln(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                   ExpressionValue& result)
{
    return unary<lnOf>(arguments, result);
}

// Overflows just below 710: an argument of 710 gives OutOfRange.
ExpressionError exp(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                    ExpressionValue& result)
{
    return unary<expOf>(arguments, result);
}

// ln x divided by ln b as values divide: a base whose logarithm is 0 leaves the empty quotient.
ExpressionError logn(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                     ExpressionValue& result)
{
    // The number comes first and the base second: for 8 and 2 the quotient is about 2.0794 /
    // 0.6931, which is 3.
    if (arguments.size() != 2)
        return exprerr::WrongArgumentCount;
    const double x = arguments.at(0).toDouble();
    const double b = arguments.at(1).toDouble();
    ExpressionValue lnX;
    ExpressionValue lnB;
    // Each logarithm has a run of its own, because computeChecked clears the indicators at its
    // start; the two errors are kept apart until both are known.
    const ExpressionError errorX = computeChecked(lnX, [x] { return std::log(x); });
    const ExpressionError errorB = computeChecked(lnB, [b] { return std::log(b); });
    result = lnX.divide(lnB);
    // The logarithm of base 1 is exactly 0 and raises no indicator, so it has to be tested for
    // here. Base 0 already failed as a pole in errorB.
    if (errorX == exprerr::OutOfRange || errorB == exprerr::OutOfRange || lnB.doubleValue() == 0.0)
        return exprerr::OutOfRange;
    // Only errors other than OutOfRange are left here; that of the number goes before that of the
    // base.
    if (errorX != exprerr::NoError)
        return errorX;
    return errorB;
}

ExpressionError round(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                      ExpressionValue& result)
{
    if (arguments.size() != 1)
        return exprerr::WrongArgumentCount;
    result.setInt64(roundHalfUp(arguments.at(0).toDouble()));
    return exprerr::NoError;
}

ExpressionError ceil(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                     ExpressionValue& result)
{
    return unary<ceilOf>(arguments, result);
}

ExpressionError floor(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                      ExpressionValue& result)
{
    return unary<floorOf>(arguments, result);
}

ExpressionError rand(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                     ExpressionValue& result)
{
    if (arguments.size() != 2)
        return exprerr::WrongArgumentCount;
    // The draw is made here and passed in, so randomBetween itself depends only on its arguments
    // and gives the same result for the same r.
    return randomBetween(arguments.at(0), arguments.at(1), QRandomGenerator::system()->generate(),
                         result);
}

ExpressionError deg(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                    ExpressionValue& result)
{
    if (arguments.size() != 1)
        return exprerr::WrongArgumentCount;
    // Multiplies radians by 180 / pi: 3.141592653589793 gives about 180.
    result.setDouble(arguments.at(0).toDouble() * 57.29577951308232);
    return exprerr::NoError;
}

ExpressionError rad(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                    ExpressionValue& result)
{
    if (arguments.size() != 1)
        return exprerr::WrongArgumentCount;
    // Multiplies degrees by pi / 180, the inverse of deg: 180 gives about 3.14159.
    result.setDouble(arguments.at(0).toDouble() * 0.017453292519943295);
    return exprerr::NoError;
}

} // namespace arvella::builtin

namespace arvella {

// Maps r linearly onto the range. The divisor is the greatest quint32, so r = 0 gives from and the
// greatest r gives to, up to rounding. From 10 to 20, r = 2147483648 gives just over 15. With from
// above to, the span is negative and the same formula runs downward.
ExpressionError randomBetween(const ExpressionValue& from, const ExpressionValue& to, quint32 r,
                              ExpressionValue& result)
{
    const double a = from.toDouble();
    const double b = to.toDouble();
    // Computed before computeChecked clears the flags, so an overflow here goes unseen there.
    // Adding an infinite span to a finite number raises no flag either, hence the separate
    // finiteness test below.
    const double span = to.subtract(from).toDouble();
    const ExpressionError error = builtin::computeChecked(
        result, [a, span, r] { return a + double(r) / 4294967295.0 * span; });
    // The span overflows before the computation starts (rand(-1e308, 1e308)).
    if (error == exprerr::NoError && std::isfinite(a) && std::isfinite(b)
        && !std::isfinite(result.doubleValue()))
        return exprerr::OutOfRange;
    // When from or to is itself infinite or NaN, the test above does not apply and the verdict of
    // computeChecked stands.
    return error;
}

} // namespace arvella
