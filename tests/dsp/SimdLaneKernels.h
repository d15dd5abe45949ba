// The voice-lane operations of one lane type (Lanes4 or Lanes8) applied to
// plain float arrays, so that a test compiled for the baseline can run the
// AVX2 lanes: the table of function pointers is built in a file compiled
// for AVX2 and called only where the CPU has it. Each function loads its
// inputs, applies one operation and stores the lanes.
#pragma once

#include <cstdint>

enum class LaneOp
{
    Add,
    Sub,
    Mul,
    Div,
    Max,
    LessThan,
    LessEqual,
    GreaterThan,
    GreaterEqual,
    Select, // a is the mask
    Both,   // a and b are masks
    Truncate,
    Set,           // every lane from a[0]
    CopyAligned,   // load() and store()
    CopyUnaligned, // loadUnaligned() and storeUnaligned()
};

// The operations of the double-lane types (DoubleLanesSse2,
// DoubleLanesAvx2).
enum class DoubleOp
{
    Add,
    Sub,
    Mul,
    Both,
    Either,
    AndNot,
    LessEqual,
    GreaterEqual,
    Select, // a is the mask
    RoundToFloat,
    Set, // every lane from a[0]
    Copy,
};

struct LaneKernels
{
    int width;
    // out = op(a, b, c), width floats each; a, b, c and out are aligned to
    // 32 bytes, except that CopyUnaligned reads a + 1 and writes out + 1.
    void (*apply)(LaneOp op, const float* a, const float* b, const float* c, float* out);
    // out[L] = readAt in table tables[L] at position at[L].
    void (*readAt)(const float* const* tables, const float* at, float* out);
    // storeEvenSamples(o, x) with x loaded from x.
    void (*storeEvenSamples)(float* o, const float* x);
    // transpose() of width rows of width floats, in place.
    void (*transpose)(float* rows);
    // all() of the mask loaded from mask.
    bool (*all)(const float* mask);

    // The double lanes of the same path, doubleWidth each.
    int doubleWidth;
    void (*applyDouble)(DoubleOp op, const double* a, const double* b, const double* c,
                        double* out);
    // maskBits() of the lanes loaded from mask.
    int (*maskBits)(const double* mask);
    // narrowFour() of the four lanes loaded from in.
    void (*narrowFour)(const double* in, float* out);
    // floorPositiveZero() of the lanes loaded from a, where the lane type
    // has it (null where not).
    void (*floorPositiveZero)(const float* a, float* out);
    // loadTransposed() of width rows, stored in order into out (width x
    // width floats), where the lane type has it (null where not).
    void (*loadTransposed)(const float* const* rows, float* out);
};

// The lanes of the AVX2 path; built for AVX2, so call it only where
// bestSimdPath() is SimdPath::Avx2.
LaneKernels lanes8Kernels();

#ifdef QM_SIMD_LANE_KERNELS
template <typename D> struct DoubleLaneKernelsOf
{
    using V = typename D::V;

    static void apply(DoubleOp op, const double* a, const double* b, const double* c, double* out)
    {
        const V x = D::loadUnaligned(a), y = D::loadUnaligned(b), z = D::loadUnaligned(c);
        V r = x;
        switch (op)
        {
        case DoubleOp::Add:
            r = D::add(x, y);
            break;
        case DoubleOp::Sub:
            r = D::sub(x, y);
            break;
        case DoubleOp::Mul:
            r = D::mul(x, y);
            break;
        case DoubleOp::Both:
            r = D::both(x, y);
            break;
        case DoubleOp::Either:
            r = D::either(x, y);
            break;
        case DoubleOp::AndNot:
            r = D::andNot(x, y);
            break;
        case DoubleOp::LessEqual:
            r = D::lessEqual(x, y);
            break;
        case DoubleOp::GreaterEqual:
            r = D::greaterEqual(x, y);
            break;
        case DoubleOp::Select:
            r = D::select(x, y, z);
            break;
        case DoubleOp::RoundToFloat:
            r = D::roundToFloat(x);
            break;
        case DoubleOp::Set:
            r = D::set(a[0]);
            break;
        case DoubleOp::Copy:
            break;
        }
        D::storeUnaligned(out, r);
    }
    static int maskBits(const double* mask) { return D::maskBits(D::loadUnaligned(mask)); }
    static void narrowFour(const double* in, float* out)
    {
        V v[4 / D::width];
        for (int k = 0; k < 4 / D::width; ++k)
            v[k] = D::loadUnaligned(in + k * D::width);
        storeUnaligned(out, D::narrowFour(v));
    }
};

template <typename L, typename D> struct LaneKernelsOf
{
    using V = typename L::V;

    static void apply(LaneOp op, const float* a, const float* b, const float* c, float* out)
    {
        if (op == LaneOp::CopyUnaligned)
        {
            L::storeUnaligned(out + 1, L::loadUnaligned(a + 1));
            return;
        }
        const V x = L::load(a), y = L::load(b), z = L::load(c);
        V r = x;
        switch (op)
        {
        case LaneOp::Add:
            r = L::add(x, y);
            break;
        case LaneOp::Sub:
            r = L::sub(x, y);
            break;
        case LaneOp::Mul:
            r = L::mul(x, y);
            break;
        case LaneOp::Div:
            r = L::div(x, y);
            break;
        case LaneOp::Max:
            r = L::max(x, y);
            break;
        case LaneOp::LessThan:
            r = L::lessThan(x, y);
            break;
        case LaneOp::LessEqual:
            r = L::lessEqual(x, y);
            break;
        case LaneOp::GreaterThan:
            r = L::greaterThan(x, y);
            break;
        case LaneOp::GreaterEqual:
            r = L::greaterEqual(x, y);
            break;
        case LaneOp::Select:
            r = L::select(x, y, z);
            break;
        case LaneOp::Both:
            r = L::both(x, y);
            break;
        case LaneOp::Truncate:
            r = L::truncate(x);
            break;
        case LaneOp::Set:
            r = L::set(a[0]);
            break;
        case LaneOp::CopyAligned:
        case LaneOp::CopyUnaligned:
            break;
        }
        L::store(out, r);
    }
    static void readAt(const float* const* tables, const float* at, float* out)
    {
        L::storeUnaligned(out, L::readAt(L::tables(tables), L::loadUnaligned(at)));
    }
    static void storeEvenSamples(float* o, const float* x)
    {
        L::storeEvenSamples(o, L::loadUnaligned(x));
    }
    static void transpose(float* rows)
    {
        V r[L::width];
        for (int i = 0; i < L::width; ++i)
            r[i] = L::loadUnaligned(rows + i * L::width);
        L::transpose(r);
        for (int i = 0; i < L::width; ++i)
            L::storeUnaligned(rows + i * L::width, r[i]);
    }
    static bool all(const float* mask) { return L::all(L::loadUnaligned(mask)); }
    static void floorPositiveZero(const float* a, float* out)
    {
        if constexpr (requires(V x) { L::floorPositiveZero(x); })
            L::storeUnaligned(out, L::floorPositiveZero(L::loadUnaligned(a)));
    }

    static void loadTransposed(const float* const* rows, float* out)
    {
        if constexpr (requires(V * r) { L::loadTransposed(rows, r); })
        {
            V r[L::width];
            L::loadTransposed(rows, r);
            for (int j = 0; j < L::width; ++j)
                L::storeUnaligned(out + j * L::width, r[j]);
        }
    }

    static LaneKernels table()
    {
        using Doubles = DoubleLaneKernelsOf<D>;
        constexpr bool hasFloor = requires(V x)
        {
            L::floorPositiveZero(x);
        };
        constexpr bool hasLoadTransposed = requires(const float* const* rows, V* r)
        {
            L::loadTransposed(rows, r);
        };
        return {L::width,
                apply,
                readAt,
                storeEvenSamples,
                transpose,
                all,
                D::width,
                Doubles::apply,
                Doubles::maskBits,
                Doubles::narrowFour,
                hasFloor ? floorPositiveZero : nullptr,
                hasLoadTransposed ? loadTransposed : nullptr};
    }
};
#endif
