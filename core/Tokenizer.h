#pragma once

#include <concepts>
#include <string>
#include <vector>

namespace logger {

// Splits a text into the maximal runs of non-delimiter characters; empty tokens never occur.
// The narrow form works in the caller's buffer and overwrites the delimiter that ends each
// token with a terminator, so the buffer must outlive the tokens. The wide form tokenizes its
// own copy of the text; its tokens live as long as the tokenizer.
template <typename CharT = char>
class Tokenizer {
public:
    Tokenizer(CharT* text, const CharT* delimiters)
        requires std::same_as<CharT, char>
        : cursor(text), delimiters(delimiters)
    {
    }

    Tokenizer(const std::basic_string<CharT>& text, const CharT* delimiters)
        requires std::same_as<CharT, wchar_t>
        : buffer(text.c_str(), text.c_str() + text.size() + 1), delimiters(delimiters)
    {
        cursor = buffer.data();
    }

    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // The next token, or null at the end.
    CharT* NextToken()
    {
        if (done)
            return nullptr;
        while (*cursor != CharT(0) && IsDelimiter(*cursor))
            ++cursor;
        if (*cursor == CharT(0))
            return nullptr;
        CharT* token = cursor;
        while (*cursor != CharT(0) && !IsDelimiter(*cursor))
            ++cursor;
        if (*cursor == CharT(0)) {
            done = true;
        } else {
            *cursor = CharT(0);
            ++cursor;
        }
        return token;
    }

private:
    bool IsDelimiter(CharT c) const { return delimiters.find(c) != std::basic_string<CharT>::npos; }

    std::vector<CharT> buffer;
    bool done = false;
    CharT* cursor = nullptr;
    std::basic_string<CharT> delimiters;
};

} // namespace logger
