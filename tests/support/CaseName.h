// Readable names for the cases of parameterised tests, built from their
// fields: a word and a number per field, the number written with only the
// characters a test name may hold (-0.5 becomes "Minus0p5").
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace casename
{
inline std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::fabs(value));
    std::string out = value < 0.0 ? "Minus" : "";
    for (const char* c = text; *c != '\0'; ++c)
        out += *c == '.' ? 'p' : *c;
    return out;
}

// word + number, or nothing when the field holds its plain value.
inline std::string field(const char* word, double value, double plain)
{
    return value == plain ? std::string() : word + number(value);
}
} // namespace casename
