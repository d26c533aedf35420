#include "export/arctangent.h"

#include <cmath>

namespace {

const double pi = 3.141592653589793;
const double halfPi = 1.5707963267948966;

// atan(small / large) for 0 <= small <= large, 0 < large < infinity, in double precision. The ratio a is
// moved next to the nearest of tan(0), tan(pi / 8) and tan(pi / 4) by atan(a) = atan(c) + atan(t) with
// t = (a - c) / (1 + a c), computed with one division; then |t| <= tan(pi / 16), and the series up to
// t^15 is off by less than 1e-11 of the result, far below a float's rounding.
double RatioArctangent(double small, double large) {
    double c = 0.0, atanC = 0.0;
    if (small > 0.6681786379192989 * large) {
        c = 1.0;
        atanC = 0.7853981633974483;
    } else if (small > 0.198912367379658 * large) {
        c = 0.41421356237309503;
        atanC = 0.39269908169872414;
    }
    const double t = (small - c * large) / (large + c * small);
    const double s = t * t;
    const double series =
        1.0 + s * (-1.0 / 3 +
                   s * (1.0 / 5 +
                        s * (-1.0 / 7 + s * (1.0 / 9 + s * (-1.0 / 11 + s * (1.0 / 13 + s * (-1.0 / 15)))))));
    return atanC + t * series;
}

} // namespace

float Arctangent2(float y, float x) {
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    const double ax = std::fabs(double(x)), ay = std::fabs(double(y));
    const bool steep = ay > ax;
    double small = steep ? ax : ay, large = steep ? ay : ax;
    // Two zeros lie on the x axis; an infinity against a finite value on an axis, two on a diagonal.
    if (large == 0.0 || std::isinf(large)) {
        small = std::isinf(small) ? 1.0 : 0.0;
        large = 1.0;
    }
    double angle = RatioArctangent(small, large);
    if (steep)
        angle = halfPi - angle;
    if (std::signbit(x))
        angle = pi - angle;
    return static_cast<float>(std::copysign(angle, double(y)));
}
