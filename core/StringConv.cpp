/*
 * Converts text between UTF-8, wide strings and Windows-1250 bytes. Narrow input is first checked
 * as a whole with DecodeUtf8. If any sequence in it is ill-formed, every byte is mapped through
 * the Windows-1250 table instead, so the two encodings are never mixed within one string. Wide
 * strings hold one code point per wchar_t, and AppendUtf8 encodes them, putting U+FFFD in place of
 * a value that is no Unicode scalar value.
 */
#include "core/StringConv.h"

#include <array>
#include <cstdint>

namespace {

// Windows-1250 bytes 0x80 ... 0xFF. The five bytes the code page leaves undefined (0x81, 0x83,
// 0x88, 0x90, 0x98) map to the C1 control of the same value, as Windows itself decodes them.
constexpr std::array<char16_t, 128> windows1250 = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

constexpr char32_t replacementCharacter = 0xFFFD;

char32_t FromWindows1250(unsigned char byte)
{
    // Bytes below 0x80 mean the same in both encodings, so only the upper half indexes the table:
    // byte 0x80 is index 0.
    return byte < 0x80 ? char32_t(byte) : char32_t(windows1250[byte - 0x80]);
}

bool IsContinuation(unsigned char byte)
{
    // Continuation bytes have the form 10xxxxxx.
    return (byte & 0xC0) == 0x80;
}

// Decodes the sequence at bytes[i]; returns its length, or 0 when it is not well-formed UTF-8
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t DecodeUtf8(std::string_view bytes, std::size_t i, char32_t& codePoint)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length;
    char32_t minimum;
    // The high bits of the lead byte give the length, and its low bits start the code point.
    // minimum is the smallest value that needs this length, so an overlong form fails the check
    // below: C0 80 decodes to 0, which is below 0x80.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        // Continuation bytes (0x80 to 0xBF) and 0xF8 to 0xFF cannot start a sequence.
        return 0;
    }
    // This check comes before the loop so that at(k) never reads past the end of a truncated
    // sequence.
    if (bytes.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if (!IsContinuation(at(k)))
            return 0;
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        codePoint = (codePoint << 6) | (at(k) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

bool IsScalarValue(char32_t c)
{
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (!IsScalarValue(c))
        c = replacementCharacter;
    // The branches handle 7, 11, 16 and 21 payload bits, giving one to four output bytes.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    char32_t codePoint;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = DecodeUtf8(bytes, i, codePoint);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string NarrowToUtf8(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    // Each table value fits in a char16_t and so takes at most three UTF-8 bytes. The reserve is
    // only a starting size, and the string grows past it if needed.
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes)
        AppendUtf8(out, FromWindows1250(static_cast<unsigned char>(byte)));
    return out;
}

std::wstring StringToWString(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    if (IsValidUtf8(text)) {
        char32_t codePoint;
        for (std::size_t i = 0; i < text.size();) {
            // The text was validated above, so DecodeUtf8 never returns 0 here and the loop always
            // advances.
            i += DecodeUtf8(text, i, codePoint);
            out += static_cast<wchar_t>(codePoint);
        }
    } else {
        for (const char byte : text)
            out += static_cast<wchar_t>(FromWindows1250(static_cast<unsigned char>(byte)));
    }
    return out;
}

std::wstring CharToWString(const char* text)
{
    return text == nullptr ? std::wstring() : StringToWString(text);
}

std::string WStringToString(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text)
        AppendUtf8(out, static_cast<char32_t>(static_cast<std::uint32_t>(c)));
    return out;
}

std::string WCharToString(const wchar_t* text)
{
    return text == nullptr ? std::string() : WStringToString(text);
}
