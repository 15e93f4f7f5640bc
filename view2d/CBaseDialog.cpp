/*
 * Gives dialogs shared helpers: combo boxes whose items carry integer data, parsing and formatting
 * numeric edit text through clocale, balloon tips on controls, and conversion of dialog units to
 * pixels from the dialog's font.
 */
#include "view2d/CBaseDialog.h"

#include "core/CLocale.h"

#include <QFontMetrics>
#include <QLineEdit>

#include <cmath>

namespace view2d {

CBaseDialog::CBaseDialog(QWidget* parent) : platform::Dialog(parent) {}

void CBaseDialog::SelectComboByData(QComboBox* combo, int value)
{
    if (!combo)
        return;
    const int row = combo->findData(value);
    // If no item holds the value, the current selection is left unchanged.
    if (row >= 0)
        combo->setCurrentIndex(row);
}

int CBaseDialog::GetComboData(const QComboBox* combo)
{
    // −1 stands for a missing combo or no current row.
    if (!combo || combo->currentIndex() < 0)
        return -1;
    return combo->currentData().toInt();
}

void CBaseDialog::AddComboEntry(QComboBox* combo, const QString& text, int value, bool sorted)
{
    int row = combo->count();
    if (sorted) {
        row = 0;
        // The new text goes after every case-insensitively equal entry, so equal texts keep their
        // insertion order; adding "min" after "Max", "Min" puts it at row 2.
        while (row < combo->count() && QString::compare(combo->itemText(row), text, Qt::CaseInsensitive) <= 0)
            ++row;
    }
    combo->insertItem(row, text, value);
    // The first entry added to an empty combo becomes current.
    if (combo->currentIndex() < 0)
        combo->setCurrentIndex(0);
}

void CBaseDialog::FillDrawStyleCombo(QComboBox* combo)
{
    combo->clear();
    AddComboEntry(combo, QStringLiteral("Average"), 0);
    AddComboEntry(combo, QStringLiteral("Min"), 1);
    AddComboEntry(combo, QStringLiteral("Max"), 2);
    AddComboEntry(combo, QStringLiteral("Min-Max"), 3);
    AddComboEntry(combo, QStringLiteral("Spectrum"), 6);
}

std::optional<double> CBaseDialog::ParseEditNumber(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const std::optional<double> value = clocale::ParseDouble(text, clocale::Trailing::Allow);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // A zero result is accepted only for the exact texts "0" and "0.0"; "0.00" or "-0" yields no
    // value.
    if (*value == 0.0 && text != "0" && text != "0.0")
        return std::nullopt;
    return value;
}

std::optional<double> CBaseDialog::ReadEditNumber(int id) const
{
    return ParseEditNumber(GetDlgItemText(id).toStdString());
}

std::string CBaseDialog::FormatEditValue(double value)
{
    // %g keeps six significant digits, so 1234567 shows as 1.23457e+06.
    return clocale::Format("%g", value);
}

void CBaseDialog::SetEditValue(int id, std::optional<double> value, std::optional<bool> enable)
{
    SetDlgItemText(id, value ? QString::fromStdString(FormatEditValue(*value)) : QString());
    // Without an enable value the control's enabled state is left as it is; a missing value
    // empties the text.
    if (enable)
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(*enable);
}

void CBaseDialog::ShowBalloonTip(int id, const std::string& title, const std::string& text, platform::BoxIcon icon)
{
    platform::uiServices().balloonTip(GetDlgItem(id), title, text, icon);
}

QSize CBaseDialog::DluSize(int width, int height) const
{
    // Dialog base units of the dialog's font, as Windows derives them.
    const QFontMetrics metrics(font());
    // The average advance of the 52 letters gives the horizontal base unit; one base unit is 4
    // horizontal or 8 vertical dialog units.
    const double baseX = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const double baseY = metrics.height();
    // With baseX 6 and baseY 13, 100 by 50 units gives 150 by lround(81.25) = 81 pixels.
    return QSize(int(std::lround(width * baseX / 4.0)), int(std::lround(height * baseY / 8.0)));
}

QRect CBaseDialog::DluRect(int x, int y, int width, int height) const
{
    const QSize origin = DluSize(x, y);
    // The origin is scaled the same way as the size, so the rectangle's edges line up with other
    // DLU-placed controls.
    return QRect(QPoint(origin.width(), origin.height()), DluSize(width, height));
}

}  // namespace view2d
