/*
 * Computes the builtins whose result depends on their arguments alone; no record or clock is read.
 * The entry point checks id and count first, then a switch on the id computes the value in place
 * or passes the arguments to a helper. Cases and helpers index the argument array without bounds
 * checks, so they rely on that check having run.
 */
#include "purebuiltins.h"

#include "builtininfo.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr double quietNaN = std::numeric_limits<double>::quiet_NaN();

double blend(double t, double a, double b)
{
    // A NaN t fails both comparisons and stays NaN, which makes the result NaN.
    double u = t > 1.0 ? 1.0 : t;
    u = 0.0 > u ? 0.0 : u;
    return (1.0 - u) * a + u * b;
}

double coalesce(const double *a, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isnan(a[i]))
            return a[i];
    }
    return quietNaN;
}

// Points are taken in argument order as given: they are not sorted, and a descending pair never
// encloses x.
double piecewise(const double *a, int count)
{
    const double x = a[0];
    // The pairs follow x, so 7 arguments give 3 points; px(0) needs at least one.
    const int points = (count - 1) / 2;
    auto px = [a](int i) { return a[1 + 2 * i]; };
    auto py = [a](int i) { return a[2 + 2 * i]; };
    if (x <= px(0))
        return py(0);
    const int last = points - 1;
    if (x >= px(last))
        return py(last);
    for (int i = 0; i < last; ++i) {
        const double x0 = px(i);
        const double x1 = px(i + 1);
        if (x0 <= x && x <= x1) {
            // Avoids 0 / 0. For ascending points with a repeated x, such as (0,0), (5,1), (5,2),
            // (10,3), x = 5 already matches the first pair and gives 1.
            if (x1 == x0)
                return py(i);
            return py(i) + (x - x0) / (x1 - x0) * (py(i + 1) - py(i));
        }
    }
    // A NaN x ends here, since it fails every comparison above.
    return py(last);
}

} // namespace

double evaluatePureBuiltin(uint16_t id, const double *a, int count)
{
    checkBuiltinCall(id, count, BuiltinKind::Pure, "unknown pure builtin");

    switch (id) {
    case 0:
        return std::sin(a[0]);
    case 1:
        return std::cos(a[0]);
    case 2:
        return std::tan(a[0]);
    case 3:
        return std::asin(a[0]);
    case 4:
        return std::acos(a[0]);
    case 5:
        return std::atan(a[0]);
    case 6:
        return std::atan2(a[0], a[1]);
    case 7:
        return std::hypot(a[0], a[1]);
    case 8:
        return std::exp(a[0]);
    case 9:
        return std::fabs(a[0]);
    case 10:
        return std::log(a[0]);
    case 11:
        return std::log10(a[0]);
    case 12:
        return std::sqrt(a[0]);
    case 13:
        // With a NaN on either side the comparison is false, so this case and the next return
        // a[0].
        return a[0] > a[1] ? a[1] : a[0];
    case 14:
        return a[1] > a[0] ? a[1] : a[0];
    case 15: {
        // The lower bound is applied last and wins when the bounds cross: (5, 8, 3) gives 8.
        const double t = a[0] > a[2] ? a[2] : a[0];
        return a[1] > t ? a[1] : t;
    }
    case 16:
        return std::pow(a[0], a[1]);
    case 17:
        return std::pow(10.0, a[0]);
    case 18:
        return std::round(a[0]);
    case 19:
        return std::floor(a[0]);
    case 20:
        return std::ceil(a[0]);
    case 21:
        return std::trunc(a[0]);
    case 22:
        // NaN yields 0, as both zeros do.
        return a[0] > 0.0 ? 1.0 : (a[0] < 0.0 ? -1.0 : 0.0);
    case 23:
        return std::fmod(a[0], a[1]);
    case 24:
        return a[0] * 0.017453292519943295;
    case 25:
        return a[0] * 57.29577951308232;
    case 26:
    case 27:
        return blend(a[0], a[1], a[2]);
    case 28:
        return a[0] * a[0];
    case 29:
        return std::isnan(a[0]) ? 1.0 : 0.0;
    case 30:
        return std::isinf(a[0]) ? 1.0 : 0.0;
    case 54:
        return std::isnan(a[0]) ? a[1] : a[0];
    case 55:
        return a[1] == 0.0 ? a[2] : a[0] / a[1];
    case 56: {
        const double d = a[2] - a[1];
        // An empty input range maps to the output start; otherwise nothing is clamped, so (15, 0,
        // 10, 0, 100) gives 150.
        if (d == 0.0)
            return a[3];
        return (a[0] - a[1]) / d * (a[4] - a[3]) + a[3];
    }
    case 57:
        return a[0] >= a[1] && a[0] <= a[2] ? 1.0 : 0.0;
    case 58:
        return a[0] / 3.6;
    case 59:
        return a[0] * 3.6;
    case 60:
        return coalesce(a, count);
    case 61:
        return std::isinf(a[0]) ? a[1] : a[0];
    case 62:
        return a[1] == 0.0 ? quietNaN : (a[0] - a[1]) / a[1] * 100.0;
    case 63:
        return piecewise(a, count);
    default:
        break;
    }
    throw std::runtime_error("unknown pure builtin");
}
