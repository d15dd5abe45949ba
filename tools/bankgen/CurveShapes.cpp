// The curve shapes program sources can name. The four periodic shapes equal
// the MultiEnv presets the editor offers, so a loaded program and a preset
// chosen by hand give the same table.
#include "tools/bankgen/CurveShapes.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

void fill(float* table, double (*shape)(int))
{
    for (int i = 0; i < kCurvePoints; ++i)
        table[i] = static_cast<float>(shape(i));
}

double sine(int i)
{
    return (1.0 - std::cos(2.0 * kPi * i / 256.0)) / 2.0;
}
double square(int i)
{
    return i < 128 ? 1.0 : 0.0;
}
double triangle(int i)
{
    return i < 128 ? i / 128.0 : 1.0 - (i - 128) / 128.0;
}
double ramp(int i)
{
    return i / 255.0;
}
double rampDown(int i)
{
    return 1.0 - i / 255.0;
}

bool readUnitValue(TextCursor& text, double& v, std::string& error, const char* what)
{
    if (!text.readNumber(v))
    {
        error = std::string("expected a ") + what + " value from 0 to 1";
        return false;
    }
    if (v < 0.0 || v > 1.0)
    {
        error = std::string(what) + " value outside 0..1";
        return false;
    }
    return true;
}

// steps v0 v1 ... vk-1: k equal steps across the table.
bool parseSteps(TextCursor& text, float* table, std::string& error)
{
    std::vector<double> steps;
    while (!text.atEnd())
    {
        double v;
        if (!readUnitValue(text, v, error, "step")) return false;
        steps.push_back(v);
    }
    if (steps.empty() || steps.size() > kCurvePoints)
    {
        error = "steps needs 1 to 256 values";
        return false;
    }
    for (int i = 0; i < kCurvePoints; ++i)
        table[i] = static_cast<float>(steps[i * steps.size() / kCurvePoints]);
    return true;
}

// points i:v ...: straight lines between points, the first at 0, the last at
// 255, positions rising; a position given twice makes a jump.
bool parsePoints(TextCursor& text, float* table, std::string& error)
{
    struct Point
    {
        long at;
        double value;
    };
    std::vector<Point> points;
    while (!text.atEnd())
    {
        Point p;
        if (!text.readInteger(p.at) || !text.accept(':'))
        {
            error = "expected a point as position:value";
            return false;
        }
        if (!readUnitValue(text, p.value, error, "point")) return false;
        if (p.at < 0 || p.at > 255 || (!points.empty() && p.at < points.back().at))
        {
            error = "point positions must rise from 0 to 255";
            return false;
        }
        points.push_back(p);
    }
    if (points.size() < 2 || points.front().at != 0 || points.back().at != 255)
    {
        error = "points must start at 0 and end at 255";
        return false;
    }
    for (size_t k = 0; k + 1 < points.size(); ++k)
    {
        const Point a = points[k], b = points[k + 1];
        for (long i = a.at; i <= b.at; ++i)
        {
            const double t = b.at == a.at ? 1.0 : double(i - a.at) / double(b.at - a.at);
            table[i] = static_cast<float>(a.value + (b.value - a.value) * t);
        }
    }
    return true;
}

// noise seed: a fixed random table, the same on every build.
bool parseNoise(TextCursor& text, float* table, std::string& error)
{
    long seed;
    if (!text.readInteger(seed) || !text.atEnd())
    {
        error = "noise needs one whole number as its seed";
        return false;
    }
    uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1u;
    for (int i = 0; i < kCurvePoints; ++i)
    {
        float& v = table[i];
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>((state >> 8) & 0xFFFF) / 65536.0f;
    }
    return true;
}
} // namespace

bool parseCurve(TextCursor& text, float* table, std::string& error)
{
    struct Named
    {
        const char* name;
        double (*shape)(int);
    };
    static const Named kShapes[] = {{"sine", sine},
                                    {"square", square},
                                    {"triangle", triangle},
                                    {"ramp", ramp},
                                    {"rampdown", rampDown}};
    std::string word;
    if (!text.readName(word))
    {
        error = "expected a curve";
        return false;
    }
    for (const Named& s : kShapes)
        if (word == s.name)
        {
            if (!text.atEnd())
            {
                error = "unexpected text after curve " + word;
                return false;
            }
            fill(table, s.shape);
            return true;
        }
    if (word == "flat")
    {
        double v;
        if (!readUnitValue(text, v, error, "flat")) return false;
        for (int i = 0; i < kCurvePoints; ++i)
            table[i] = static_cast<float>(v);
        if (!text.atEnd())
        {
            error = "flat takes one value";
            return false;
        }
        return true;
    }
    if (word == "steps") return parseSteps(text, table, error);
    if (word == "points") return parsePoints(text, table, error);
    if (word == "noise") return parseNoise(text, table, error);
    error = "unknown curve '" + word +
            "' (sine, square, triangle, ramp, rampdown, flat, steps, points, noise)";
    return false;
}
