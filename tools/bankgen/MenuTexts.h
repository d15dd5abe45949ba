// The texts the editor's menus show for choice parameters and the modulation
// matrix, so that program sources can name a filter type, play mode or
// modulation source instead of giving its number.
#pragma once

#include <string_view>

// The list of texts of a choice parameter (index 0 first), or an empty list
// for parameters whose choices have no names.
struct MenuTextList
{
    const char* const* texts = nullptr;
    int count = 0;
};

MenuTextList menuTextsFor(int parameterIndex);

// The number of text in list, matched without regard to case and spaces;
// -1 when no entry matches.
int findMenuText(const MenuTextList& list, std::string_view text);

// Modulation sources (0..21) and destinations (0..19) by their texts.
MenuTextList modSourceTexts();
MenuTextList modDestinationTexts();

// Whether two names are equal ignoring case and spaces.
bool namesMatch(std::string_view a, std::string_view b);
