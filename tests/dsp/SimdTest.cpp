// Every helper of the lane headers against the scalar meaning its comment
// gives, bit for bit, over edge inputs: signed zeros, denormals, the float
// limits, infinities, NaNs with payloads, and values at the wrap points of
// truncation and of table positions. The Float4 and Double2 helpers run
// here; the voice-lane types run on both paths, Lanes4 (SSE2) and Lanes8
// (AVX2, skipped where the CPU lacks it), through the same table of
// operations.
#include "dsp/Simd.h"
#include "support/SimdPathTest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#define QM_SIMD_LANE_KERNELS
#include "SimdLaneKernels.h"

namespace
{

uint32_t bitsOf(float x)
{
    return std::bit_cast<uint32_t>(x);
}
uint64_t bitsOf(double x)
{
    return std::bit_cast<uint64_t>(x);
}
float floatFromBits(uint32_t b)
{
    return std::bit_cast<float>(b);
}
double doubleFromBits(uint64_t b)
{
    return std::bit_cast<double>(b);
}

// A lane mask as the comparisons give it.
float maskFloat(bool on)
{
    return floatFromBits(on ? 0xFFFFFFFFu : 0u);
}
double maskDouble(bool on)
{
    return doubleFromBits(on ? ~uint64_t{0} : 0u);
}

const std::vector<float>& edgeFloats()
{
    static const std::vector<float> values = {
        0.0f,
        -0.0f,
        1.0f,
        -1.0f,
        0.5f,
        -1.5f,
        2.5f,
        -2.5f,
        std::nextafter(1.0f, 0.0f),   // just below a wrap at 1
        std::nextafter(256.0f, 0.0f), // just below a table end
        256.0f,
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        1e-40f, // a denormal with more bits
        FLT_MIN,
        FLT_MAX,
        -FLT_MAX,
        16777217.0f,   // rounds to 2^24
        2147483520.0f, // the largest float below 2^31
        -2147483648.0f,
        2147483648.0f, // 2^31: outside the int32 range
        -3e9f,
        INFINITY,
        -INFINITY,
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
        floatFromBits(0x7FC12345u), // a NaN with a payload
        floatFromBits(0xFFD00001u),
    };
    return values;
}

const std::vector<double>& edgeDoubles()
{
    static const std::vector<double> values = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.5,
        -2.5,
        std::nextafter(255.0, 0.0),
        std::nextafter(256.0, 0.0),
        256.0,
        1.0 + std::ldexp(1.0, -24),       // halfway between two floats: to the even one
        1.0 + 3.0 * std::ldexp(1.0, -24), // halfway: up to the even one
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        1e-40, // a float denormal
        1e-50, // below every float
        DBL_MIN,
        DBL_MAX,
        1e300,
        2147483647.5,
        -2147483648.75,
        2147483648.0, // 2^31: outside the int32 range
        -4294967296.0,
        INFINITY,
        -INFINITY,
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(),
        doubleFromBits(0x7FF8000012345678u), // a NaN with a payload
    };
    return values;
}

// Every ordered pair of edge values, once each.
template <typename T> void forEachPair(const std::vector<T>& values, auto&& f)
{
    for (const T a : values)
        for (const T b : values)
            f(a, b);
}

// (int32_t)a truncated toward zero where a is inside the int32 range; the
// vector truncations give the "integer indefinite" -2^31 elsewhere.
int32_t truncated(double a)
{
    if (a > -2147483649.0 && a < 2147483648.0) return static_cast<int32_t>(a);
    return std::numeric_limits<int32_t>::min();
}

// An arithmetic result as the scalar operation gives it, bit for bit. A
// NaN result matches any NaN: where two NaNs meet, the payload that comes
// out depends on the operand order, which the compiler may swap in the
// scalar reference (+ and * commute).
bool sameResult(float got, float want)
{
    return (std::isnan(got) && std::isnan(want)) || bitsOf(got) == bitsOf(want);
}
bool sameDoubleResult(double got, double want)
{
    return (std::isnan(got) && std::isnan(want)) || bitsOf(got) == bitsOf(want);
}

std::string hexBits(float x)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", bitsOf(x));
    return text;
}

// ---------------------------------------------------------------- Float4

struct Float4Case
{
    const char* name;
    Float4 (*vector)(Float4, Float4);
    float (*scalar)(float, float);
};

void PrintTo(const Float4Case& c, std::ostream* os)
{
    *os << c.name;
}

const Float4Case kFloat4Cases[] = {
    {"Add", [](Float4 a, Float4 b) { return a + b; }, [](float a, float b) { return a + b; }},
    {"Sub", [](Float4 a, Float4 b) { return a - b; }, [](float a, float b) { return a - b; }},
    {"Mul", [](Float4 a, Float4 b) { return a * b; }, [](float a, float b) { return a * b; }},
    {"Div", [](Float4 a, Float4 b) { return a / b; }, [](float a, float b) { return a / b; }},
    {"AddAssign", [](Float4 a, Float4 b) { return a += b; },
     [](float a, float b) { return a + b; }},
    {"SubAssign", [](Float4 a, Float4 b) { return a -= b; },
     [](float a, float b) { return a - b; }},
    {"MulAssign", [](Float4 a, Float4 b) { return a *= b; },
     [](float a, float b) { return a * b; }},
    {"Min", min4, [](float a, float b) { return a < b ? a : b; }},
    {"Max", max4, [](float a, float b) { return a > b ? a : b; }},
    {"Sqrt", [](Float4 a, Float4) { return sqrt4(a); },
     [](float a, float) { return std::sqrt(a); }},
    {"Abs", [](Float4 a, Float4) { return abs4(a); }, [](float a, float) { return std::fabs(a); }},
    {"Truncate", [](Float4 a, Float4) { return truncate4(a); },
     [](float a, float) { return static_cast<float>(truncated(a)); }},
    {"LessThan", lessThan, [](float a, float b) { return maskFloat(a < b); }},
    {"GreaterThan", greaterThan, [](float a, float b) { return maskFloat(a > b); }},
    {"Ordered", ordered4, [](float a, float b) { return maskFloat(a == a && b == b); }},
    {"SelectByLessThan", [](Float4 a, Float4 b) { return select(lessThan(a, b), a, b); },
     [](float a, float b) { return a < b ? a : b; }},
};

struct Float4Helper : ::testing::TestWithParam<Float4Case>
{
};

TEST_P(Float4Helper, EachLaneAsTheScalarOperation)
{
    const Float4Case& c = GetParam();
    alignas(16) float a[4], b[4], out[4];
    int lanes = 0;
    std::vector<std::pair<float, float>> pending;
    const auto flush = [&]()
    {
        store(out, c.vector(load(a), load(b)));
        for (int l = 0; l < lanes; ++l)
        {
            const float expected = c.scalar(a[l], b[l]);
            EXPECT_PRED2(sameResult, out[l], expected)
                << c.name << "(" << a[l] << " [" << hexBits(a[l]) << "], " << b[l] << " ["
                << hexBits(b[l]) << "]) gave " << out[l];
        }
        lanes = 0;
    };
    forEachPair(edgeFloats(),
                [&](float x, float y)
                {
                    a[lanes] = x;
                    b[lanes] = y;
                    if (++lanes == 4) flush();
                });
    if (lanes > 0)
    {
        for (int l = lanes; l < 4; ++l)
            a[l] = b[l] = 0.0f;
        flush();
    }
}

INSTANTIATE_TEST_SUITE_P(Simd, Float4Helper, ::testing::ValuesIn(kFloat4Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Float4Moves, KeepEveryBit)
{
    // Signalling NaNs too: a move must not quiet them.
    std::vector<float> values = edgeFloats();
    values.push_back(floatFromBits(0x7F800001u));
    values.push_back(floatFromBits(0xFFA00000u));
    alignas(16) float buffer[12] = {};
    for (const float x : values)
    {
        const uint32_t want = bitsOf(x);
        const Float4 made = make4(1.0f, x, -2.0f, x);
        EXPECT_EQ(bitsOf(lane(splat(x), 2)), want);
        EXPECT_EQ(bitsOf(lane(made, 1)), want);
        EXPECT_EQ(bitsOf(lane(made, 3)), want);
        EXPECT_EQ(lane(made, 0), 1.0f);
        EXPECT_EQ(lane(made, 2), -2.0f);
        store(buffer, made);
        EXPECT_EQ(bitsOf(lane(load(buffer), 3)), want);
        storeUnaligned(buffer + 5, made);
        EXPECT_EQ(bitsOf(buffer[6]), want);
        EXPECT_EQ(bitsOf(lane(loadUnaligned(buffer + 5), 1)), want);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bitsOf(lane(zero4(), i)), 0u) << "zero4 is +0";
}

TEST(Float4Broadcast, SpreadsOneLaneBitForBit)
{
    std::vector<float> values = edgeFloats();
    values.push_back(floatFromBits(0x7F800001u)); // a signalling NaN stays one
    for (const float x : values)
    {
        const uint32_t want = bitsOf(x);
        const Float4 spread[4] = {
            broadcast<0>(make4(x, 1.0f, 2.0f, 3.0f)), broadcast<1>(make4(1.0f, x, 2.0f, 3.0f)),
            broadcast<2>(make4(1.0f, 2.0f, x, 3.0f)), broadcast<3>(make4(1.0f, 2.0f, 3.0f, x))};
        for (int j = 0; j < 4; ++j)
            for (int l = 0; l < 4; ++l)
                EXPECT_EQ(bitsOf(lane(spread[j], l)), want) << "lane " << j << " into " << l;
    }
}

TEST(Float4Truncation, StoredAsIntegers)
{
    const std::vector<float>& values = edgeFloats();
    alignas(16) int32_t k[4];
    for (const float x : values)
    {
        storeTruncated(k, make4(x, -x, x * 0.5f, 7.75f));
        EXPECT_EQ(k[0], truncated(x)) << x;
        EXPECT_EQ(k[1], truncated(-x)) << -x;
        EXPECT_EQ(k[2], truncated(x * 0.5f)) << x * 0.5f;
        EXPECT_EQ(k[3], 7);
    }
}

TEST(Float4Select, TakesWholeLanesByMask)
{
    const std::vector<float>& values = edgeFloats();
    for (int pattern = 0; pattern < 16; ++pattern)
        for (size_t i = 0; i + 1 < values.size(); ++i)
        {
            const float a = values[i], b = values[values.size() - 1 - i];
            const auto on = [pattern](int l) { return (pattern >> l & 1) != 0; };
            const Float4 mask =
                make4(maskFloat(on(0)), maskFloat(on(1)), maskFloat(on(2)), maskFloat(on(3)));
            const Float4 picked = select(mask, splat(a), splat(b));
            for (int l = 0; l < 4; ++l)
                EXPECT_EQ(bitsOf(lane(picked, l)), bitsOf(on(l) ? a : b)) << pattern << " " << l;
            EXPECT_EQ(allSet4(mask), pattern == 0xF) << pattern;
        }
}

TEST(Float4Sum, AddsThePairsFirst)
{
    // Where the order shows: left to right gives 1, the pairs first 0.
    EXPECT_EQ(sum4(make4(1e8f, 1.0f, -1e8f, 1.0f)), 0.0f);
    const std::vector<float>& v = edgeFloats();
    for (size_t i = 0; i + 3 < v.size(); ++i)
    {
        const float expected = (v[i] + v[i + 1]) + (v[i + 2] + v[i + 3]);
        EXPECT_PRED2(sameResult, sum4(make4(v[i], v[i + 1], v[i + 2], v[i + 3])), expected) << i;
    }
}

TEST(Float4Pairs, NeighboursAtFourPlacesUpToTheTableEnd)
{
    const std::vector<float>& table = edgeFloats();
    const int last = static_cast<int>(table.size()) - 2;
    const int32_t places[][4] = {
        {0, 1, 2, 3}, {last, 0, last, 5}, {7, 7, 13, last}, {21, 2, 0, 18}};
    for (const auto& k : places)
    {
        Float4 first, second;
        loadPairs(table.data(), k, first, second);
        for (int l = 0; l < 4; ++l)
        {
            EXPECT_EQ(bitsOf(lane(first, l)), bitsOf(table[k[l]])) << k[l];
            EXPECT_EQ(bitsOf(lane(second, l)), bitsOf(table[k[l] + 1])) << k[l];
        }
    }
}

TEST(Float4Transpose, RowsBecomeColumnsBitForBit)
{
    const std::vector<float>& v = edgeFloats();
    Float4 rows[4];
    for (int r = 0; r < 4; ++r)
        rows[r] = make4(v[4 * r], v[4 * r + 1], v[4 * r + 2], v[4 * r + 3]);
    transpose4(rows);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(bitsOf(lane(rows[r], c)), bitsOf(v[4 * c + r])) << r << " " << c;
}

// ---------------------------------------------------------------- Double2

struct Double2Case
{
    const char* name;
    Double2 (*vector)(Double2, Double2);
    double (*scalar)(double, double);
};

void PrintTo(const Double2Case& c, std::ostream* os)
{
    *os << c.name;
}

double bitwise(double a, double b, uint64_t (*op)(uint64_t, uint64_t))
{
    return doubleFromBits(op(bitsOf(a), bitsOf(b)));
}

const Double2Case kDouble2Cases[] = {
    {"Add", [](Double2 a, Double2 b) { return a + b; }, [](double a, double b) { return a + b; }},
    {"Sub", [](Double2 a, Double2 b) { return a - b; }, [](double a, double b) { return a - b; }},
    {"Mul", [](Double2 a, Double2 b) { return a * b; }, [](double a, double b) { return a * b; }},
    {"Div", [](Double2 a, Double2 b) { return a / b; }, [](double a, double b) { return a / b; }},
    {"LessEqual", lessEqual2, [](double a, double b) { return maskDouble(a <= b); }},
    {"GreaterEqual", greaterEqual2, [](double a, double b) { return maskDouble(a >= b); }},
    {"And", [](Double2 a, Double2 b) { return a & b; },
     [](double a, double b)
     { return bitwise(a, b, [](uint64_t x, uint64_t y) { return x & y; }); }},
    {"Or", [](Double2 a, Double2 b) { return a | b; },
     [](double a, double b)
     { return bitwise(a, b, [](uint64_t x, uint64_t y) { return x | y; }); }},
    {"AndNot", andNot,
     [](double a, double b)
     { return bitwise(a, b, [](uint64_t x, uint64_t y) { return y & ~x; }); }},
    {"SelectByLessEqual", [](Double2 a, Double2 b) { return select2(lessEqual2(a, b), a, b); },
     [](double a, double b) { return a <= b ? a : b; }},
    {"RoundToFloat", [](Double2 a, Double2) { return roundToFloat2(a); },
     [](double a, double) { return static_cast<double>(static_cast<float>(a)); }},
    {"Truncate", [](Double2 a, Double2) { return truncate2(a); },
     [](double a, double) { return static_cast<double>(truncated(a)); }},
};

struct Double2Helper : ::testing::TestWithParam<Double2Case>
{
};

TEST_P(Double2Helper, EachLaneAsTheScalarOperation)
{
    const Double2Case& c = GetParam();
    forEachPair(edgeDoubles(),
                [&](double a, double b)
                {
                    double out[2];
                    storeUnaligned2(out, c.vector(make2(a, b), make2(b, a)));
                    EXPECT_PRED2(sameDoubleResult, out[0], c.scalar(a, b))
                        << c.name << "(" << a << ", " << b << ")";
                    EXPECT_PRED2(sameDoubleResult, out[1], c.scalar(b, a))
                        << c.name << "(" << b << ", " << a << ")";
                });
}

INSTANTIATE_TEST_SUITE_P(Simd, Double2Helper, ::testing::ValuesIn(kDouble2Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Double2Moves, KeepEveryBit)
{
    std::vector<double> values = edgeDoubles();
    values.push_back(doubleFromBits(0x7FF0000000000001u)); // signalling NaN
    for (const double x : values)
    {
        double out[5] = {};
        storeUnaligned2(out + 1, splat2(x));
        EXPECT_EQ(bitsOf(out[1]), bitsOf(x));
        EXPECT_EQ(bitsOf(out[2]), bitsOf(x));
        storeUnaligned2(out + 3, loadUnaligned2(out + 2));
        EXPECT_EQ(bitsOf(out[3]), bitsOf(x));
        storeUnaligned2(out, make2(x, -1.0));
        EXPECT_EQ(bitsOf(out[0]), bitsOf(x));
        EXPECT_EQ(out[1], -1.0);
    }
}

TEST(Double2Masks, OneBitPerLane)
{
    for (int pattern = 0; pattern < 4; ++pattern)
        EXPECT_EQ(maskBits2(make2(maskDouble(pattern & 1), maskDouble(pattern & 2))), pattern);
    // The bit is the lane's sign: a plain -0 counts, +0 does not.
    EXPECT_EQ(maskBits2(make2(-0.0, 0.0)), 1);
}

TEST(Double2Narrowing, FourFloatsAndFourIntegers)
{
    const std::vector<double>& v = edgeDoubles();
    for (size_t i = 0; i + 3 < v.size(); ++i)
    {
        const Double2 low = make2(v[i], v[i + 1]), high = make2(v[i + 2], v[i + 3]);
        const Float4 narrowed = narrow4(low, high);
        int32_t k[4];
        truncateToInts(low, high, k);
        for (int l = 0; l < 4; ++l)
        {
            EXPECT_EQ(bitsOf(lane(narrowed, l)), bitsOf(static_cast<float>(v[i + l]))) << v[i + l];
            EXPECT_EQ(k[l], truncated(v[i + l])) << v[i + l];
        }
    }
}

// ---------------------------------------------------------- Lanes4, Lanes8

LaneKernels kernelsFor(SimdPath path)
{
    return path == SimdPath::Avx2 ? lanes8Kernels()
                                  : LaneKernelsOf<Lanes4, DoubleLanesSse2>::table();
}

template <typename Param> struct LanePathTest : ::testing::TestWithParam<Param>
{
    LaneKernels lanes{};

    static SimdPath pathOf(SimdPath p) { return p; }
    template <typename T> static SimdPath pathOf(const std::tuple<T, SimdPath>& p)
    {
        return std::get<1>(p);
    }

    void SetUp() override
    {
        const SimdPath path = pathOf(this->GetParam());
        if (path == SimdPath::Avx2 && bestSimdPath() != SimdPath::Avx2)
            GTEST_SKIP() << "this CPU lacks AVX2";
        lanes = kernelsFor(path);
    }
};

constexpr int kMostWidth = 8;

struct LaneOpCase
{
    const char* name;
    LaneOp op;
    float (*scalar)(float, float);
};

void PrintTo(const LaneOpCase& c, std::ostream* os)
{
    *os << c.name;
}

const LaneOpCase kLaneOpCases[] = {
    {"Add", LaneOp::Add, [](float a, float b) { return a + b; }},
    {"Sub", LaneOp::Sub, [](float a, float b) { return a - b; }},
    {"Mul", LaneOp::Mul, [](float a, float b) { return a * b; }},
    {"Div", LaneOp::Div, [](float a, float b) { return a / b; }},
    {"Max", LaneOp::Max, [](float a, float b) { return a > b ? a : b; }},
    {"LessThan", LaneOp::LessThan, [](float a, float b) { return maskFloat(a < b); }},
    {"LessEqual", LaneOp::LessEqual, [](float a, float b) { return maskFloat(a <= b); }},
    {"GreaterThan", LaneOp::GreaterThan, [](float a, float b) { return maskFloat(a > b); }},
    {"GreaterEqual", LaneOp::GreaterEqual, [](float a, float b) { return maskFloat(a >= b); }},
    {"Truncate", LaneOp::Truncate, [](float a, float) { return static_cast<float>(truncated(a)); }},
    {"Set", LaneOp::Set, nullptr},
    {"CopyAligned", LaneOp::CopyAligned, [](float a, float) { return a; }},
};

using LaneHelper = LanePathTest<std::tuple<LaneOpCase, SimdPath>>;

TEST_P(LaneHelper, EachLaneAsTheScalarOperation)
{
    const LaneOpCase& c = std::get<0>(GetParam());
    const int width = lanes.width;
    alignas(32) float a[kMostWidth], b[kMostWidth], out[kMostWidth];
    int filled = 0;
    const auto flush = [&]()
    {
        for (int l = filled; l < width; ++l)
            a[l] = b[l] = 0.0f;
        lanes.apply(c.op, a, b, b, out);
        for (int l = 0; l < filled; ++l)
        {
            const float expected = c.op == LaneOp::Set ? a[0] : c.scalar(a[l], b[l]);
            EXPECT_PRED2(sameResult, out[l], expected)
                << c.name << "(" << a[l] << " [" << hexBits(a[l]) << "], " << b[l] << " ["
                << hexBits(b[l]) << "]) in lane " << l << " gave " << out[l];
        }
        filled = 0;
    };
    forEachPair(edgeFloats(),
                [&](float x, float y)
                {
                    a[filled] = x;
                    b[filled] = y;
                    if (++filled == width) flush();
                });
    if (filled > 0) flush();
}

INSTANTIATE_TEST_SUITE_P(Simd, LaneHelper,
                         ::testing::Combine(::testing::ValuesIn(kLaneOpCases),
                                            ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
                         casePathNames("_"));

using LaneWhole = LanePathTest<SimdPath>;

TEST_P(LaneWhole, SelectBothAndAllWorkOnWholeLanes)
{
    const int width = lanes.width;
    const std::vector<float>& v = edgeFloats();
    alignas(32) float mask[kMostWidth], other[kMostWidth], a[kMostWidth], b[kMostWidth],
        out[kMostWidth];
    for (int pattern = 0; pattern < 1 << width; ++pattern)
    {
        const auto on = [pattern](int l) { return (pattern >> l & 1) != 0; };
        for (int l = 0; l < width; ++l)
        {
            mask[l] = maskFloat(on(l));
            other[l] = maskFloat(l % 3 != 0);
            a[l] = v[(pattern + l) % v.size()];
            b[l] = v[(3 * pattern + 5 * l + 1) % v.size()];
        }
        lanes.apply(LaneOp::Select, mask, a, b, out);
        for (int l = 0; l < width; ++l)
            EXPECT_EQ(bitsOf(out[l]), bitsOf(on(l) ? a[l] : b[l])) << pattern << " lane " << l;
        lanes.apply(LaneOp::Both, mask, other, other, out);
        for (int l = 0; l < width; ++l)
            EXPECT_EQ(bitsOf(out[l]), bitsOf(maskFloat(on(l) && l % 3 != 0))) << pattern;
        EXPECT_EQ(lanes.all(mask), pattern == (1 << width) - 1) << pattern;
    }
}

// The lanes' floor (AVX2 only: SSE2 has no rounding instruction), over the
// edge values and values on either side of whole numbers, against its
// scalar meaning.
// Helpers only the AVX2 lane types have (the baseline one has no rounding
// instruction, and its transposes run through registers).
using Avx2LaneWhole = LanePathTest<SimdPath>;

TEST_P(Avx2LaneWhole, FloorPositiveZeroAsTheScalarFloorPlusZero)
{
    ASSERT_NE(lanes.floorPositiveZero, nullptr);
    std::vector<float> v = edgeFloats();
    for (const float x : {-0.25f, -0.75f, 0.999f, -1e-40f, -1.0f, 8388607.5f, -8388607.5f,
                          8388608.0f, -16777215.0f, -2147483904.0f, 1e20f, -1e20f})
        v.push_back(x);
    const int width = lanes.width;
    alignas(32) float in[kMostWidth], out[kMostWidth];
    for (size_t start = 0; start < v.size(); start += width)
    {
        for (int l = 0; l < width; ++l)
            in[l] = v[(start + l) % v.size()];
        lanes.floorPositiveZero(in, out);
        for (int l = 0; l < width; ++l)
            EXPECT_PRED2(sameResult, out[l], std::floor(in[l]) + 0.0f)
                << "floor(" << in[l] << " [" << hexBits(in[l]) << "]) gave " << out[l] << " ["
                << hexBits(out[l]) << "]";
    }
}

// Rows that start anywhere (not on a vector boundary), far apart, filled
// with edge values: every row's j-th float lands in lane l of vector j.
TEST_P(Avx2LaneWhole, LoadTransposedTakesEachRowsFloatsIntoOneLane)
{
    ASSERT_NE(lanes.loadTransposed, nullptr);
    const int width = lanes.width;
    const std::vector<float>& v = edgeFloats();
    std::vector<float> memory(64 * kMostWidth + 64);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = v[(i * 7) % v.size()];
    for (int shift = 0; shift < 8; ++shift)
    {
        const float* rows[kMostWidth];
        for (int l = 0; l < width; ++l)
            rows[l] = memory.data() + 61 * l + shift * (l + 1) % 5 + 3;
        float out[kMostWidth * kMostWidth];
        lanes.loadTransposed(rows, out);
        for (int j = 0; j < width; ++j)
            for (int l = 0; l < width; ++l)
                EXPECT_EQ(bitsOf(out[j * width + l]), bitsOf(rows[l][j]))
                    << "float " << j << " of row " << l << ", shift " << shift;
    }
}

TEST_P(LaneWhole, UnalignedMovesKeepEveryBit)
{
    const std::vector<float>& v = edgeFloats();
    alignas(32) float in[kMostWidth + 1], out[kMostWidth + 1];
    for (size_t start = 0; start + lanes.width <= v.size(); ++start)
    {
        for (int l = 0; l < lanes.width; ++l)
            in[l + 1] = v[start + l];
        lanes.apply(LaneOp::CopyUnaligned, in, in, in, out);
        for (int l = 0; l < lanes.width; ++l)
            EXPECT_EQ(bitsOf(out[l + 1]), bitsOf(in[l + 1]));
    }
}

// Tables of edge values, each lane its own, read at the first and last
// position of a table, at whole positions, at fractions and just below
// the next point.
TEST_P(LaneWhole, ReadAtInterpolatesInEachLanesOwnTable)
{
    const int width = lanes.width;
    const std::vector<float>& v = edgeFloats();
    const int size = static_cast<int>(v.size());
    std::vector<std::vector<float>> tables(kMostWidth);
    const float* pointers[kMostWidth];
    for (int l = 0; l < kMostWidth; ++l)
    {
        for (int i = 0; i < size; ++i)
            tables[l].push_back(v[(i + 3 * l) % size]);
        pointers[l] = tables[l].data();
    }
    const float lastPosition = std::nextafter(static_cast<float>(size - 1), 0.0f);
    const std::vector<float> positions = {0.0f,
                                          std::nextafter(1.0f, 0.0f),
                                          0.5f,
                                          1.0f,
                                          2.25f,
                                          static_cast<float>(size - 2),
                                          lastPosition,
                                          -0.0f,
                                          1e-40f,
                                          7.0f + 1.0f / 3.0f,
                                          std::nextafter(13.0f, 14.0f)};
    float at[kMostWidth], out[kMostWidth];
    for (size_t start = 0; start < positions.size(); ++start)
    {
        for (int l = 0; l < width; ++l)
            at[l] = positions[(start + l) % positions.size()];
        lanes.readAt(pointers, at, out);
        for (int l = 0; l < width; ++l)
        {
            const float* t = pointers[l];
            const auto k = static_cast<int32_t>(at[l]);
            const float expected = t[k] + (t[k + 1] - t[k]) * (at[l] - static_cast<float>(k));
            EXPECT_PRED2(sameResult, out[l], expected)
                << "lane " << l << " at " << at[l] << ": " << out[l] << " vs " << expected;
        }
    }
}

TEST_P(LaneWhole, EvenSamplesWrittenOddOnesKept)
{
    const int width = lanes.width;
    const std::vector<float>& v = edgeFloats();
    float o[2 * kMostWidth], before[2 * kMostWidth], x[kMostWidth];
    for (int i = 0; i < 2 * width; ++i)
        o[i] = before[i] = floatFromBits(0x7FC00000u + static_cast<uint32_t>(i));
    for (int l = 0; l < width; ++l)
        x[l] = v[l + 5];
    lanes.storeEvenSamples(o, x);
    for (int i = 0; i < 2 * width; ++i)
        EXPECT_EQ(bitsOf(o[i]), bitsOf(i % 2 == 0 ? x[i / 2] : before[i])) << i;
}

TEST_P(LaneWhole, TransposeMakesRowsColumnsBitForBit)
{
    const int width = lanes.width;
    const std::vector<float>& v = edgeFloats();
    float rows[kMostWidth * kMostWidth];
    const auto value = [&](int r, int c) { return v[(r * width + c) % v.size()]; };
    for (int r = 0; r < width; ++r)
        for (int c = 0; c < width; ++c)
            rows[r * width + c] = value(r, c);
    lanes.transpose(rows);
    for (int r = 0; r < width; ++r)
        for (int c = 0; c < width; ++c)
            EXPECT_EQ(bitsOf(rows[r * width + c]), bitsOf(value(c, r))) << r << " " << c;
}

struct DoubleOpCase
{
    const char* name;
    DoubleOp op;
    double (*scalar)(double, double);
};

void PrintTo(const DoubleOpCase& c, std::ostream* os)
{
    *os << c.name;
}

uint64_t andBits(uint64_t x, uint64_t y)
{
    return x & y;
}
uint64_t orBits(uint64_t x, uint64_t y)
{
    return x | y;
}
uint64_t andNotBits(uint64_t x, uint64_t y)
{
    return y & ~x;
}

const DoubleOpCase kDoubleOpCases[] = {
    {"Add", DoubleOp::Add, [](double a, double b) { return a + b; }},
    {"Sub", DoubleOp::Sub, [](double a, double b) { return a - b; }},
    {"Mul", DoubleOp::Mul, [](double a, double b) { return a * b; }},
    {"Both", DoubleOp::Both, [](double a, double b) { return bitwise(a, b, andBits); }},
    {"Either", DoubleOp::Either, [](double a, double b) { return bitwise(a, b, orBits); }},
    {"AndNot", DoubleOp::AndNot, [](double a, double b) { return bitwise(a, b, andNotBits); }},
    {"LessEqual", DoubleOp::LessEqual, [](double a, double b) { return maskDouble(a <= b); }},
    {"GreaterEqual", DoubleOp::GreaterEqual, [](double a, double b) { return maskDouble(a >= b); }},
    {"RoundToFloat", DoubleOp::RoundToFloat,
     [](double a, double) { return static_cast<double>(static_cast<float>(a)); }},
    {"Copy", DoubleOp::Copy, [](double a, double) { return a; }},
};

using DoubleLaneHelper = LanePathTest<std::tuple<DoubleOpCase, SimdPath>>;

TEST_P(DoubleLaneHelper, EachLaneAsTheScalarOperation)
{
    const DoubleOpCase& c = std::get<0>(GetParam());
    const int width = lanes.doubleWidth;
    double a[4], b[4], out[4];
    int filled = 0;
    const auto flush = [&]()
    {
        for (int l = filled; l < width; ++l)
            a[l] = b[l] = 0.0;
        lanes.applyDouble(c.op, a, b, b, out);
        for (int l = 0; l < filled; ++l)
            EXPECT_PRED2(sameDoubleResult, out[l], c.scalar(a[l], b[l]))
                << c.name << "(" << a[l] << ", " << b[l] << ") in lane " << l;
        filled = 0;
    };
    forEachPair(edgeDoubles(),
                [&](double x, double y)
                {
                    a[filled] = x;
                    b[filled] = y;
                    if (++filled == width) flush();
                });
    if (filled > 0) flush();
}

INSTANTIATE_TEST_SUITE_P(Simd, DoubleLaneHelper,
                         ::testing::Combine(::testing::ValuesIn(kDoubleOpCases),
                                            ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
                         casePathNames("_"));

TEST_P(LaneWhole, DoubleSetSelectMasksAndNarrowing)
{
    const int width = lanes.doubleWidth;
    const std::vector<double>& v = edgeDoubles();
    double mask[4], a[4], b[4], out[4];
    for (int pattern = 0; pattern < 1 << width; ++pattern)
    {
        const auto on = [pattern](int l) { return (pattern >> l & 1) != 0; };
        for (int l = 0; l < width; ++l)
        {
            mask[l] = maskDouble(on(l));
            a[l] = v[(pattern + l) % v.size()];
            b[l] = v[(3 * pattern + 5 * l + 1) % v.size()];
        }
        lanes.applyDouble(DoubleOp::Select, mask, a, b, out);
        for (int l = 0; l < width; ++l)
            EXPECT_EQ(bitsOf(out[l]), bitsOf(on(l) ? a[l] : b[l])) << pattern << " lane " << l;
        EXPECT_EQ(lanes.maskBits(mask), pattern);
        lanes.applyDouble(DoubleOp::Set, a, a, a, out);
        for (int l = 0; l < width; ++l)
            EXPECT_EQ(bitsOf(out[l]), bitsOf(a[0]));
    }
    for (size_t i = 0; i + 3 < v.size(); ++i)
    {
        float narrowed[4];
        lanes.narrowFour(&v[i], narrowed);
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ(bitsOf(narrowed[l]), bitsOf(static_cast<float>(v[i + l]))) << v[i + l];
    }
}

INSTANTIATE_TEST_SUITE_P(Simd, LaneWhole, ::testing::Values(SimdPath::Sse2, SimdPath::Avx2),
                         [](const auto& info) { return std::string(simdPathName(info.param)); });
INSTANTIATE_TEST_SUITE_P(Simd, Avx2LaneWhole, ::testing::Values(SimdPath::Avx2),
                         [](const auto& info) { return std::string(simdPathName(info.param)); });

} // namespace
