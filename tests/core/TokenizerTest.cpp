/*
 * Tests that logger::Tokenizer splits text on any character in a delimiter set, treats a run of
 * delimiters as one separator so no empty token appears, and returns nullptr once exhausted. The
 * char form is built on a writable buffer and ends each token in place. The wchar_t form takes a
 * std::wstring and keeps its own copy.
 */
#include "core/Tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Tokens(std::string text, const char* delimiters)
{
    // Copies the text into a writable, null-terminated buffer, because the char form writes
    // terminators into its input.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    logger::Tokenizer tokenizer(buffer.data(), delimiters);
    std::vector<std::string> tokens;
    while (const char* token = tokenizer.NextToken())
        tokens.emplace_back(token);
    // A tokenizer that has already returned nullptr must keep returning it.
    EXPECT_EQ(tokenizer.NextToken(), nullptr);
    return tokens;
}

} // namespace

TEST(Tokenizer, SkipsRunsOfDelimitersAndNeverGivesEmptyTokens)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Tokens("\ta\t\tb\t", "\t"), (V{"a", "b"}));
    EXPECT_EQ(Tokens("", "\t"), V{});
    EXPECT_EQ(Tokens("\t\t\t", "\t"), V{});
    EXPECT_EQ(Tokens("single", "\t"), V{"single"});
    // With two delimiters, a mixed run such as space then tab still counts as one separator.
    EXPECT_EQ(Tokens("1.5 \t2\t 3", "\t "), (V{"1.5", "2", "3"}));
    EXPECT_EQ(Tokens("12:34:56.78", ":,."), (V{"12", "34", "56", "78"}));
    EXPECT_EQ(Tokens("12:34:56,78", ":,."), (V{"12", "34", "56", "78"}));
}

TEST(Tokenizer, NarrowFormEndsEachTokenInTheCallersBuffer)
{
    char text[] = "a\tb";
    logger::Tokenizer tokenizer(text, "\t");
    EXPECT_EQ(tokenizer.NextToken(), text);
    // The tab after a was overwritten with a terminator.
    EXPECT_EQ(text[1], '\0');
    EXPECT_EQ(tokenizer.NextToken(), text + 2);
    EXPECT_EQ(tokenizer.NextToken(), nullptr);
}

TEST(Tokenizer, WideFormWorksOnItsOwnCopy)
{
    std::wstring text = L"m  s^-2 metr";
    logger::Tokenizer<wchar_t> tokenizer(text, L" ");
    // Changing the source string after construction must not affect the tokens.
    text.assign(L"changed afterwards");
    std::vector<std::wstring> tokens;
    while (const wchar_t* token = tokenizer.NextToken())
        tokens.emplace_back(token);
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"m", L"s^-2", L"metr"}));
    EXPECT_EQ(text, L"changed afterwards");

    // Leading and trailing delimiters are skipped.
    logger::Tokenizer<wchar_t> lines(L"\nRoll\nPID\n", L"\n");
    EXPECT_STREQ(lines.NextToken(), L"Roll");
    EXPECT_STREQ(lines.NextToken(), L"PID");
    EXPECT_EQ(lines.NextToken(), nullptr);

    logger::Tokenizer<wchar_t> empty(std::wstring(), L" ");
    EXPECT_EQ(empty.NextToken(), nullptr);
}
