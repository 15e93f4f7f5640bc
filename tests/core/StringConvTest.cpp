/*
 * Tests the narrow and wide string conversions. Null pointers give empty strings. Text that passes
 * IsValidUtf8 is decoded as UTF-8 and round-trips. Any other text is read byte for byte as
 * Windows-1250, whose table is compared with the system's iconv. Wide values that are no Unicode
 * scalar become the replacement character when narrowed.
 */
#include "core/StringConv.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

TEST(StringConv, NullAndPlainTextConvertAsGiven)
{
    EXPECT_EQ(CharToWString("abc").size(), 3u);
    EXPECT_EQ(CharToWString(nullptr), L"");
    EXPECT_EQ(WCharToString(nullptr), "");
    EXPECT_EQ(WCharToString(L"abc"), "abc");
    EXPECT_EQ(StringToWString(""), L"");
    // The length of the std::string is used, so an embedded NUL is kept rather than ending the
    // text.
    EXPECT_EQ(StringToWString(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(StringConv, Utf8TextRoundTrips)
{
    const std::string utf8 = "Rozłączony zażółć gęślą jaźń \xF0\x9F\x9B\xA9"; // U+1F6E9
    const std::wstring wide = StringToWString(utf8);
    EXPECT_EQ(wide, L"Rozłączony zażółć gęślą jaźń \U0001F6E9");
    EXPECT_EQ(WStringToString(wide), utf8);
    // NarrowToUtf8 returns valid UTF-8 unchanged.
    EXPECT_EQ(NarrowToUtf8(utf8), utf8);
}

TEST(StringConv, TextThatIsNotUtf8IsReadAsWindows1250)
{
    // "Łódź, żółw" as a Windows program writes it.
    const std::string cp1250 = "\xA3\xF3\x64\x9F, \xBF\xF3\xB3w";
    EXPECT_EQ(StringToWString(cp1250), L"Łódź, żółw");
    EXPECT_EQ(CharToWString(cp1250.c_str()), L"Łódź, żółw");
    EXPECT_EQ(NarrowToUtf8(cp1250), "Łódź, żółw");
}

TEST(StringConv, Windows1250TableMatchesTheSystemConverter)
{
    // Converting to UTF-32LE gives one four-byte code point for each input byte, so it can be
    // compared with our single wide character.
    iconv_t converter = iconv_open("UTF-32LE", "CP1250");
    ASSERT_NE(converter, iconv_t(-1));
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        char in[1] = {static_cast<char>(byte)};
        unsigned char out[4] = {};
        char* inPtr = in;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        const std::wstring ours = StringToWString(std::string(1, static_cast<char>(byte)));
        // Each byte of 0x80 to 0xFF must become exactly one wide character.
        ASSERT_EQ(ours.size(), 1u);
        if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == std::size_t(-1)) {
            // Undefined in the code page: kept as the C1 control of the same value.
            EXPECT_EQ(ours[0], wchar_t(byte)) << std::hex << byte;
            continue;
        }
        // Assembles the little-endian UTF-32 bytes into one value.
        const wchar_t expected = wchar_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
        EXPECT_EQ(ours[0], expected) << std::hex << byte;
    }
    iconv_close(converter);
}

TEST(StringConv, MalformedUtf8IsNotTakenForUtf8)
{
    const char* malformed[] = {
        "\xC0\xAF",         // overlong "/"
        "\xE0\x80\xAF",     // overlong
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "ab\xC5",           // truncated at the end
        "\x80",             // lone continuation
        "\xC5\x41",         // lead without continuation
        "\xFF",
    };
    for (const char* text : malformed)
        EXPECT_FALSE(IsValidUtf8(text)) << text;
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("\xC5\x82\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"));
    // A truncated sequence makes the whole string fail as UTF-8, so every byte, the last one
    // included, is read as Windows-1250 rather than dropped.
    EXPECT_EQ(StringToWString("ab\xC5"), L"abĹ");
}

TEST(StringConv, WideValuesThatAreNoCharactersBecomeTheReplacementCharacter)
{
    const std::wstring wide = {L'a', wchar_t(0xD800), wchar_t(0x110000), wchar_t(-1), L'b'};
    // The surrogate, the value above 0x10FFFF and -1 each become EF BF BD, the UTF-8 form of
    // U+FFFD, while a and b pass through.
    EXPECT_EQ(WStringToString(wide), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b");
}
