// The arctangent that the exporter uses wherever it turns positions into angles. Both builds compute it
// with the same operations, so Windows and native exports carry the same bits; the C library's
// single-precision atan2 differs between the two runtimes in the low bits.
#pragma once

#include <cstddef>

// The angle of the point (x, y) from the positive x axis, in [-pi, pi], like atan2f(y, x): within 1 ulp
// of the exact value, with atan2f's results for zeros, infinities and NaN.
float Arctangent2(float y, float x);

// angles[i] = Arctangent2(ys[i], xs[i]) for i < n, bit for bit, several at a time: without branches, in
// vectors of the compiler's own, so that the processor works on them in parallel. The arrays may alias.
void Arctangents2(const float* ys, const float* xs, float* angles, size_t n);
