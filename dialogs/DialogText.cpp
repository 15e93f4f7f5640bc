/*
 * Wraps the C-locale formatting and parsing helpers for dialog texts, so "." is the decimal point
 * whatever the user's locale, and an unparsable edit reads as 0.
 */
#include "dialogs/DialogText.h"

#include "core/CLocale.h"

#include <QRegularExpression>

namespace dialogs {

QString FormatNumber(const char* format, double value)
{
    return QString::fromStdString(clocale::FormatDouble(format, value));
}

QString FormatInt(const char* format, int value)
{
    return QString::fromStdString(clocale::FormatInt(format, value));
}

double EditNumber(const QString& text, bool acceptComma)
{
    QString plain = text;
    // Every comma is replaced, so "1,5" reads 1.5 but "1,234.5" becomes "1.234.5" and reads 1.234.
    if (acceptComma)
        plain.replace(QLatin1Char(','), QLatin1Char('.'));
    return clocale::ParseDouble(plain.toStdString(), clocale::Trailing::Allow).value_or(0.0);
}

int EditInteger(const QString& text)
{
    return clocale::ParseInt(text.toStdString(), clocale::Trailing::Allow).value_or(0);
}

double EditWholeNumber(const QString& text)
{
    // Blanks, a sign and digits, as the standard text-to-integer reads them.
    static const QRegularExpression leading(QStringLiteral("^[ \\t\\n\\v\\f\\r]*[+-]?[0-9]+"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return 0;
    // The match stops at any point or letter, so "12.7" gives 12 and "99999999999x" gives
    // 99999999999, beyond an int.
    return clocale::ParseDouble(match.captured().toStdString(), clocale::Trailing::Reject).value_or(0.0);
}

} // namespace dialogs
