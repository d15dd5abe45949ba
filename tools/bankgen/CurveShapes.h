// MultiEnv curves of program sources: the 256-point table written as a
// shape name or a list of points (see resources/factorybank/FORMAT.md).
#pragma once

#include "tools/bankgen/TextCursor.h"

#include <string>

inline constexpr int kCurvePoints = 256;

// Fills the kCurvePoints floats of table from the curve text at the cursor. On failure returns
// false with a message in error and leaves table partly written.
bool parseCurve(TextCursor& text, float* table, std::string& error);
