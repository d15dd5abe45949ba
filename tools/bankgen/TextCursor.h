// A scanner over one statement of a program source: words, numbers and
// quoted texts separated by blanks.
#pragma once

#include <string>
#include <string_view>

class TextCursor
{
public:
    explicit TextCursor(std::string_view text) : text_(text) {}

    void skipBlanks();
    bool atEnd();
    // Consumes c (after blanks) when it comes next.
    bool accept(char c);
    // Consumes the literal token (after blanks) when it comes next.
    bool accept(std::string_view token);
    // A number such as 0.25, -12 or 1e-3; false (nothing consumed) if none.
    bool readNumber(double& value);
    // A whole number; false if the next token is not one.
    bool readInteger(long& value);
    // A quoted text "..." (no escapes), or false when the next token is no quote
    // or the quote is not closed.
    bool readQuoted(std::string& value);
    // A name: a quoted text, or a bare token running to a blank or to one of
    // the stop characters.
    bool readName(std::string& value, std::string_view stops = "");
    // The unread rest, trimmed.
    std::string_view rest();

private:
    // Reads a number of type T after blanks; the character that follows it
    // must not make it part of a longer token (endsToken decides).
    template <typename T, typename EndsToken> bool readValue(T& value, EndsToken endsToken);

    std::string_view text_;
    size_t pos_ = 0;
};
