#pragma once

#include <string>
#include <string_view>

// Narrow text is UTF-8, the Linux system code page. Narrow text that is not valid UTF-8 comes
// from files or devices of the Windows world and is decoded as Windows-1250 (Central European).
// Wide strings hold one UTF-32 code point per wchar_t.

bool IsValidUtf8(std::string_view bytes);

// Bytes that may be Windows-1250 -> UTF-8 (valid UTF-8 comes back unchanged).
std::string NarrowToUtf8(std::string_view bytes);

std::wstring StringToWString(std::string_view text);
std::wstring CharToWString(const char* text); // null gives an empty string

// Wide -> UTF-8; a wchar_t that is no Unicode scalar value becomes U+FFFD.
std::string WStringToString(std::wstring_view text);
std::string WCharToString(const wchar_t* text); // null gives an empty string
