// What each parameter drives in the engine: the field it writes (converted
// into the engine's unit) or the engine or effect operation it calls, and
// whether the voices then take the new envelope and MultiEnv settings.
#pragma once

#include <cstdint>

struct SynthEngine;

// Hands a parameter value, already rounded as its kind requires, to the
// engine. Raw values reach the engine within 0..1 (NaN as 0), so that no
// stored value, however absurd, becomes an index, length or count outside
// what the engine can hold. Indices without a target do nothing.
void routeParameter(SynthEngine& engine, int32_t index, float value);
