#pragma once

#include <QString>

// Texts of the configuration dialogs: numbers formatted and read in the C locale.
namespace dialogs {

// printf of one value in the C locale, as a QString.
QString FormatNumber(const char* format, double value);
QString FormatInt(const char* format, int value);

// The number an edit holds as the standard text-to-double reads it: the longest valid
// leading number, 0 when there is none. With acceptComma a "," stands for the point.
double EditNumber(const QString& text, bool acceptComma = true);
// The leading integer, 0 when there is none.
int EditInteger(const QString& text);
// The same integer whatever its size ("-5", "70000", "99999999999"), for edits whose range is
// checked before the value is used.
double EditWholeNumber(const QString& text);

} // namespace dialogs
