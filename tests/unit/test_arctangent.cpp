#include "quillex/export/arctangent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

const float inf = std::numeric_limits<float>::infinity();
const double pi = 3.141592653589793;

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// How far the float result lies from the exact angle, in units of the float spacing at the exact angle;
// the double-precision atan2 serves as the exact angle.
double UlpError(float y, float x) {
    const double exact = std::atan2(double(y), double(x));
    const float nearest = static_cast<float>(exact);
    const double spacing = std::fabs(double(std::nextafter(nearest, inf)) - double(nearest));
    return std::fabs(double(Arctangent2(y, x)) - exact) / spacing;
}

struct Special {
    float y, x;
    double angle; // exact, or as exact as a double holds it
};

TEST(Arctangent, ZerosInfinitiesAndAxesGiveTheExactAngles) {
    const Special cases[] = {
        {0.0f, 0.0f, 0.0f},
        {-0.0f, 0.0f, -0.0f},
        {0.0f, -0.0f, pi},
        {-0.0f, -0.0f, -pi},
        {0.0f, 5.0f, 0.0f},
        {0.0f, -5.0f, pi},
        {5.0f, 0.0f, pi / 2},
        {-5.0f, -0.0f, -pi / 2},
        {inf, 1.0f, pi / 2},
        {1.0f, inf, 0.0f},
        {1.0f, -inf, pi},
        {-1.0f, -inf, -pi},
        {inf, inf, pi / 4},
        {-inf, -inf, -3 * pi / 4},
        {1.0f, 1.0f, pi / 4},
        {-2.0f, 2.0f, -pi / 4},
        {3e38f, -3e38f, 3 * pi / 4},
        {1e-45f, 1e-45f, pi / 4},
        {1e-45f, 3e38f, 0.0f},
        {3e38f, 1e-45f, pi / 2},
    };
    for (const Special& test : cases) {
        SCOPED_TRACE(testing::Message() << "atan2(" << test.y << ", " << test.x << ")");
        EXPECT_EQ(Bits(Arctangent2(test.y, test.x)), Bits(static_cast<float>(test.angle)));
    }
    EXPECT_TRUE(std::isnan(Arctangent2(std::nanf(""), 1.0f)));
    EXPECT_TRUE(std::isnan(Arctangent2(1.0f, std::nanf(""))));
}

// Points all around the circle at every scale, near the axes and the diagonals where the reduction
// switches its centre, and arbitrary bit patterns.
TEST(Arctangent, WithinOneUlpEverywhere) {
    std::mt19937 random(13);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-140, 120);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const float y = std::ldexp(unit(random), exponent(random));
        const float x = std::ldexp(unit(random), exponent(random) / 8);
        worst = std::max({worst, UlpError(y, x), UlpError(x, y), UlpError(unit(random), unit(random))});
        uint32_t a = random(), b = random();
        float bitsY, bitsX;
        std::memcpy(&bitsY, &a, 4);
        std::memcpy(&bitsX, &b, 4);
        if (!std::isnan(bitsY) && !std::isnan(bitsX))
            worst = std::max(worst, UlpError(bitsY, bitsX));
    }
    for (const double ratio : {0.198912367379658, 0.6681786379192989, 1.0})
        for (int step = -50; step <= 50; ++step) {
            const float x = 1.0f + step * 1e-7f;
            worst = std::max(worst, UlpError(static_cast<float>(ratio) * x, 1.0f));
            worst = std::max(worst, UlpError(-1.0f, -static_cast<float>(ratio) * x));
        }
    EXPECT_LE(worst, 1.0);
}

// Arrays of every length around the vector width, the last group short, and the result written over the
// first array: the same bits as one call per point, specials included.
TEST(Arctangent, ArraysGiveTheAnglesOfSinglePoints) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float specials[] = {0.0f, -0.0f, inf, -inf, std::nanf(""), 1e-45f, 3e38f};
    for (size_t n = 0; n <= 9; ++n) {
        std::vector<float> ys(n), xs(n), expected(n);
        for (size_t i = 0; i < n; ++i) {
            ys[i] = i % 3 == 2 ? specials[random() % 7] : unit(random);
            xs[i] = i % 4 == 3 ? specials[random() % 7] : unit(random);
            expected[i] = Arctangent2(ys[i], xs[i]);
        }
        Arctangents2(ys.data(), xs.data(), ys.data(), n);
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", point " << i);
            EXPECT_EQ(Bits(ys[i]), Bits(expected[i]));
        }
    }
}

} // namespace
