// Menu texts of the choice parameters and of the modulation matrix.
#include "tools/bankgen/MenuTexts.h"

#include "engine/ModNames.h"
#include "plugin/ParameterTable.h"

#include <cctype>
#include <iterator>

namespace
{
const char* const kFilterTypes[] = {"Lowpass",   "LP/HP",    "Hipass",    "Bandpass",
                                    "Notch",     "LP/BP",    "Formant 1", "Formant 2",
                                    "Formant 3", "Notch/BP", "HP/BP"};
const char* const kDriveModes[] = {"None", "Light", "Medium", "Trashed", "Clipped", "Clipped2"};
// Short forms of "Mono1 (Fingered)" and "Mono2 (Retrigs)": the parentheses
// are only a reminder in the menu.
const char* const kPlaymodes[] = {"Poly", "Mono1", "Mono2", "Mono3"};
const char* const kArpModes[] = {"Off", "Up", "Down", "Up/Down", "Chord", "Random"};
const char* const kArpRates[] = {"1/64", "1/32", "1/16",  "3/32", "1/8",
                                 "3/16", "1/4",  "1 2/4", "2"};
const char* const kRoutings[] = {"Serial", "Parallel"};
template <size_t N> MenuTextList listOf(const char* const (&texts)[N])
{
    return {texts, static_cast<int>(N)};
}
} // namespace

MenuTextList menuTextsFor(int parameterIndex)
{
    switch (parameterIndex)
    {
    case FilterSelect:
        return listOf(kFilterTypes);
    case FilterDist:
        return listOf(kDriveModes);
    case Playmode:
        return listOf(kPlaymodes);
    case ArpMode:
        return listOf(kArpModes);
    case ArpRate:
        return listOf(kArpRates);
    case FilterRouting:
        return listOf(kRoutings);
    default:
        if (parameterIndex >= Mod1Src && parameterIndex <= Mod8Src) return modSourceTexts();
        if (parameterIndex >= Mod1Dest && parameterIndex <= Mod8Dest) return modDestinationTexts();
        return {};
    }
}

MenuTextList modSourceTexts()
{
    return listOf(modSourceNames);
}

MenuTextList modDestinationTexts()
{
    return listOf(modDestinationNames);
}

bool namesMatch(std::string_view a, std::string_view b)
{
    auto next = [](std::string_view s, size_t& i)
    {
        while (i < s.size() && s[i] == ' ')
            ++i;
        return i < s.size() ? std::tolower(static_cast<unsigned char>(s[i++])) : -1;
    };
    size_t i = 0, j = 0;
    for (;;)
    {
        const int x = next(a, i), y = next(b, j);
        if (x != y) return false;
        if (x < 0) return true;
    }
}

int findMenuText(const MenuTextList& list, std::string_view text)
{
    for (int i = 0; i < list.count; ++i)
        if (namesMatch(list.texts[i], text)) return i;
    return -1;
}
