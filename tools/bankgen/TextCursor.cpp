// Token scanning for program sources.
#include "tools/bankgen/TextCursor.h"

#include <cctype>
#include <charconv>

namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}
} // namespace

void TextCursor::skipBlanks()
{
    while (pos_ < text_.size() && isBlank(text_[pos_]))
        ++pos_;
}

bool TextCursor::atEnd()
{
    skipBlanks();
    return pos_ >= text_.size();
}

bool TextCursor::accept(char c)
{
    skipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c)
    {
        ++pos_;
        return true;
    }
    return false;
}

bool TextCursor::accept(std::string_view token)
{
    skipBlanks();
    if (text_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
}

template <typename T, typename EndsToken>
bool TextCursor::readValue(T& value, EndsToken endsToken)
{
    skipBlanks();
    size_t start = pos_;
    if (start < text_.size() && text_[start] == '+') ++start;
    const char* first = text_.data() + start;
    const char* last = text_.data() + text_.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc()) return false;
    if (result.ptr != last && !endsToken(static_cast<unsigned char>(*result.ptr))) return false;
    pos_ = static_cast<size_t>(result.ptr - text_.data());
    return true;
}

bool TextCursor::readNumber(double& value)
{
    // A number must end at a blank or a separator, not run into a word.
    return readValue(value, [](unsigned char c) { return !std::isalpha(c); });
}

bool TextCursor::readInteger(long& value)
{
    return readValue(value, [](unsigned char c) { return !std::isalnum(c) && c != '.'; });
}

bool TextCursor::readQuoted(std::string& value)
{
    skipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != '"') return false;
    const size_t close = text_.find('"', pos_ + 1);
    if (close == std::string_view::npos) return false;
    value.assign(text_.substr(pos_ + 1, close - pos_ - 1));
    pos_ = close + 1;
    return true;
}

bool TextCursor::readName(std::string& value, std::string_view stops)
{
    skipBlanks();
    if (pos_ < text_.size() && text_[pos_] == '"') return readQuoted(value);
    const size_t start = pos_;
    while (pos_ < text_.size() && !isBlank(text_[pos_]) &&
           stops.find(text_[pos_]) == std::string_view::npos)
        ++pos_;
    value.assign(text_.substr(start, pos_ - start));
    return !value.empty();
}

std::string_view TextCursor::rest()
{
    skipBlanks();
    std::string_view r = text_.substr(pos_);
    while (!r.empty() && isBlank(r.back()))
        r.remove_suffix(1);
    return r;
}
