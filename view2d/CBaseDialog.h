#pragma once

#include "platform/framework/Dialog.h"
#include "platform/ui/UiServices.h"

#include <QComboBox>

#include <optional>
#include <string>
#include <string_view>

namespace view2d {

// The dialog base of the data browser and its plot panels: combo boxes that carry their
// values as item data, numbers read from and written to edits, balloon tips.
class CBaseDialog : public platform::Dialog {
    Q_OBJECT
public:
    explicit CBaseDialog(QWidget* parent = nullptr);

    // Selects the first entry whose item data is value; otherwise leaves the selection.
    static void SelectComboByData(QComboBox* combo, int value);
    // The selected entry's item data, -1 when nothing is selected (the combos are not
    // editable, so once filled one entry is always selected).
    static int GetComboData(const QComboBox* combo);
    // The shared draw-style list: "Average" 0, "Min" 1, "Max" 2, "Min-Max" 3, "Spectrum" 6.
    static void FillDrawStyleCombo(QComboBox* combo);
    // Adds an entry; a sorted combo keeps its texts in alphabetical order.
    static void AddComboEntry(QComboBox* combo, const QString& text, int value, bool sorted = false);

    // The number an edit holds: the longest leading number of its text (C locale), the rest
    // ignored. Nothing for an empty text, for a non-finite number, and for a 0 unless the
    // text is exactly "0" or "0.0" (so text that starts with no number reads as nothing).
    static std::optional<double> ParseEditNumber(std::string_view text);
    std::optional<double> ReadEditNumber(int id) const;
    // Six significant digits, exponent for very large or small values; empty text for no
    // value. With enable, the edit is enabled or disabled.
    static std::string FormatEditValue(double value);
    void SetEditValue(int id, std::optional<double> value, std::optional<bool> enable = std::nullopt);
    void ShowBalloonTip(int id, const std::string& title, const std::string& text,
                        platform::BoxIcon icon = platform::BoxIcon::Error);

    // Places a control by dialog units of this dialog's font, as the dialog templates
    // give them.
    template <class W>
    W* Place(W* widget, int x, int y, int width, int height)
    {
        widget->setGeometry(DluRect(x, y, width, height));
        return widget;
    }
    QRect DluRect(int x, int y, int width, int height) const;
    QSize DluSize(int width, int height) const;

    QComboBox* Combo(int id) const { return Item<QComboBox>(id); }

signals:
    // A panel's change notice to the data browser (the user changed one of its controls).
    void panelChanged();
};

}  // namespace view2d
