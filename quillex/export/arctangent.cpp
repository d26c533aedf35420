#include "export/arctangent.h"

#include <cstdint>
#include <cstring>

namespace {

// Two lanes, as the processor's vector instructions take two doubles at a time. The operations on a lane are
// the scalar IEEE operations (no contraction into fused multiply-adds, as no such instruction is enabled), so
// every build gives the same bits.
const size_t lanes = 2;
typedef double Doubles __attribute__((vector_size(lanes * sizeof(double))));
typedef int64_t Masks __attribute__((vector_size(lanes * sizeof(int64_t))));
typedef float Floats __attribute__((vector_size(lanes * sizeof(float))));
typedef int32_t FloatMasks __attribute__((vector_size(lanes * sizeof(int32_t))));

const double pi = 3.141592653589793;
const double halfPi = 1.5707963267948966;
const double infinity = __builtin_inf();

Doubles Splat(double value) {
    return Doubles{} + value;
}

// Lane by lane: the value where the mask is set, else 0.0.
Doubles Where(Masks mask, double value) {
    return reinterpret_cast<Doubles>(reinterpret_cast<Masks>(Splat(value)) & mask);
}

// Lane by lane: a where the mask is set, else b.
Doubles Select(Masks mask, Doubles a, Doubles b) {
    return reinterpret_cast<Doubles>((reinterpret_cast<Masks>(a) & mask) |
                                     (reinterpret_cast<Masks>(b) & ~mask));
}

// The sign bit of a double in every lane.
const Masks signBit = Masks{} + INT64_MIN;

Masks SignBits(Doubles value) {
    return reinterpret_cast<Masks>(value) & signBit;
}

Doubles Magnitude(Doubles value) {
    return reinterpret_cast<Doubles>(reinterpret_cast<Masks>(value) & ~signBit);
}

// atan(small / large) for 0 <= small <= large, 0 < large < infinity, in double precision. The ratio a is
// moved next to the nearest of tan(0), tan(pi / 8) and tan(pi / 4) by atan(a) = atan(c) + atan(t) with
// t = (a - c) / (1 + a c), computed with one division; then |t| <= tan(pi / 16), and the series up to
// t^15 is off by less than 1e-11 of the result, far below a float's rounding.
Doubles RatioArctangent(Doubles small, Doubles large) {
    const Masks nearDiagonal = small > 0.6681786379192989 * large;
    const Masks nearEighth = small > 0.198912367379658 * large;
    const Doubles c = Select(nearDiagonal, Splat(1.0), Where(nearEighth, 0.41421356237309503));
    const Doubles atanC =
        Select(nearDiagonal, Splat(0.7853981633974483), Where(nearEighth, 0.39269908169872414));
    const Doubles t = (small - c * large) / (large + c * small);
    const Doubles s = t * t;
    const Doubles series =
        1.0 + s * (-1.0 / 3 +
                   s * (1.0 / 5 +
                        s * (-1.0 / 7 + s * (1.0 / 9 + s * (-1.0 / 11 + s * (1.0 / 13 + s * (-1.0 / 15)))))));
    return atanC + t * series;
}

Floats Arctangents(Floats y, Floats x) {
    const Doubles dx = __builtin_convertvector(x, Doubles), dy = __builtin_convertvector(y, Doubles);
    const Doubles ax = Magnitude(dx), ay = Magnitude(dy);
    const Masks steep = ay > ax;
    Doubles small = Select(steep, ax, ay), large = Select(steep, ay, ax);
    // Two zeros lie on the x axis; an infinity against a finite value on an axis, two on a diagonal.
    // (Each choice rests on one comparison: the compiler keeps those in the vector lanes.)
    const Masks infinite = large == infinity;
    small = Select(infinite, Where(small == infinity, 1.0), small);
    large = Select(infinite, Splat(1.0), large);
    large = Select(large == 0.0, Splat(1.0), large);
    Doubles angle = RatioArctangent(small, large);
    angle = Select(steep, halfPi - angle, angle);
    // The sign of x, -0.0 included, as the sign of a one.
    const Doubles signOfX = reinterpret_cast<Doubles>(SignBits(dx) | reinterpret_cast<Masks>(Splat(1.0)));
    angle = Select(signOfX < 0.0, pi - angle, angle);
    angle = reinterpret_cast<Doubles>(reinterpret_cast<Masks>(Magnitude(angle)) | SignBits(dy));
    const Floats result = __builtin_convertvector(angle, Floats);
    // A NaN in either gives their sum, as atan2f does; x != x only for NaN.
    const FloatMasks nan = (x != x) | (y != y);
    return reinterpret_cast<Floats>((reinterpret_cast<FloatMasks>(x + y) & nan) |
                                    (reinterpret_cast<FloatMasks>(result) & ~nan));
}

} // namespace

void Arctangents2(const float* ys, const float* xs, float* angles, size_t n) {
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        Floats y, x;
        memcpy(&y, ys + i, sizeof y);
        memcpy(&x, xs + i, sizeof x);
        const Floats angle = Arctangents(y, x);
        memcpy(angles + i, &angle, sizeof angle);
    }
    if (i == n)
        return;
    // A short last group, filled with ones, which have an angle like any other.
    float y[lanes], x[lanes], angle[lanes];
    for (size_t k = 0; k < lanes; ++k) {
        y[k] = i + k < n ? ys[i + k] : 1.0f;
        x[k] = i + k < n ? xs[i + k] : 1.0f;
    }
    Arctangents2(y, x, angle, lanes);
    memcpy(angles + i, angle, (n - i) * sizeof(float));
}

float Arctangent2(float y, float x) {
    float angle;
    Arctangents2(&y, &x, &angle, 1);
    return angle;
}
