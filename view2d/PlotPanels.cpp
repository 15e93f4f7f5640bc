/*
 * Builds the two settings panels of the data browser on a shared base that places labelled combos
 * and edits and routes their changes to Changed, which emits panelChanged only while updating is
 * false. SetData stores the description in copy and writes the controls with updating set, so
 * filling a panel does not notify the browser. GetData reads the controls into a working
 * description and validates them, writing copy and the caller's description only when every check
 * passes. Combo handlers that rewrite edits save and restore updating around their writes, then
 * call Changed once.
 */
#include "view2d/PlotPanels.h"

#include "core/RecordSet.h"

#include <QLabel>
#include <QLineEdit>

namespace view2d {

// recordSet is kept as a reference, so the record set must outlive the panel.
CPlotPanel::CPlotPanel(const logger::RecordSet& recordSet, QWidget* parent)
    : CBaseDialog(parent), recordSet(recordSet)
{
    // A child panel inside the data browser, not a window of its own.
    setWindowFlags(Qt::Widget);
}

QComboBox* CPlotPanel::AddCombo(int id, const char* label, int x, int y, int width, bool notify)
{
    // The label starts at 7 and ends 2 units short of the combo: with x 54 it is 45 wide. It is
    // set 2 units lower so it sits level with the 14-high combo.
    if (label)
        Place(new QLabel(QString::fromUtf8(label), this), 7, y + 2, x - 9, 10);
    auto* combo = Place(SetId(new QComboBox(this), id), x, y, width, 14);
    combo->setEditable(false);
    // Without notify, the caller installs its own handler, which calls Changed after rewriting the
    // other controls.
    if (notify)
        OnSelChange(id, [this] { Changed(); });
    return combo;
}

QWidget* CPlotPanel::AddEdit(int id, int x, int y, int width, bool enabled)
{
    auto* edit = Place(SetId(new QLineEdit(this), id), x, y, width, 14);
    edit->setEnabled(enabled);
    // Every edit reports text changes, including SetEditValue writes, so those writes stay silent
    // only because they happen while updating is set.
    OnEditChange(id, [this] { Changed(); });
    return edit;
}

void CPlotPanel::Changed()
{
    // Writes the panel makes to its own controls set updating and must not count as user changes.
    if (!updating)
        emit panelChanged();
}

// The checks run in order and stop at the first failure, whose balloon appears on the edit at
// fault. Equal values fail: begin 5 and end 5 give the endNotAbove text on the end edit.
std::optional<Range<double>> CPlotPanel::ReadBeginEnd(int beginId, int endId, const BeginEndTexts& texts)
{
    const auto begin = ReadEditNumber(beginId);
    if (!begin) {
        ShowBalloonTip(beginId, "Invalid begin range", texts.beginNotNumber);
        return std::nullopt;
    }
    const auto end = ReadEditNumber(endId);
    if (!end) {
        ShowBalloonTip(endId, "Invalid end range", texts.endNotNumber);
        return std::nullopt;
    }
    if (*begin >= *end) {
        ShowBalloonTip(endId, "Invalid end range", texts.endNotAbove);
        return std::nullopt;
    }
    return Range<double>{*begin, *end};
}

// --- time plots ---------------------------------------------------------------------

VariablePanel::VariablePanel(const logger::RecordSet& recordSet, QWidget* parent) : CPlotPanel(recordSet, parent)
{
    resize(DluSize(205, 51));
    FillDrawStyleCombo(AddCombo(idDrawStyle, "Draw style", 54, 7, 60));
    // No automatic notify here: the handler below rewrites the edits first and then calls Changed
    // itself.
    QComboBox* range = AddCombo(idDisplayRange, "Display range", 54, 26, 60, false);
    AddComboEntry(range, QStringLiteral("Min .. Max"), DomainMinMax);
    AddComboEntry(range, QStringLiteral("User defined"), DomainUserDefined);
    AddEdit(idBegin, 116, 26, 39);
    AddEdit(idEnd, 158, 26, 36);
    // The range list rewrites the edits before the browser hears of the change.
    OnSelChange(idDisplayRange, [this] {
        // The previous value is restored rather than cleared. A selection change that arrives
        // while SetData has updating set therefore stays silent even at the Changed call below.
        const bool wasUpdating = updating;
        updating = true;
        // User defined only enables the edits and keeps whatever they hold. Any other choice
        // refills them from the variable's statistics.
        if (GetComboData(Combo(idDisplayRange)) == DomainUserDefined) {
            GetDlgItem(idBegin)->setEnabled(true);
            GetDlgItem(idEnd)->setEnabled(true);
        } else {
            WriteStatistics();
        }
        updating = wasUpdating;
        Changed();
    });
}

void VariablePanel::WriteStatistics()
{
    // The statistics are those of copy's variable, so SetData must have run first. With no
    // statistics, or a count of zero, both edits are left empty.
    const auto stats = recordSet.GetScalarStats(copy.varYIndex);
    const bool known = stats && stats->count > 0;
    SetEditValue(idBegin, known ? std::optional<double>(stats->min) : std::nullopt, false);
    SetEditValue(idEnd, known ? std::optional<double>(stats->max) : std::nullopt, false);
}

void VariablePanel::SetData(const DrawDesc& desc)
{
    copy = desc;
    updating = true;
    SelectComboByData(Combo(idDrawStyle), desc.mode);
    SelectComboByData(Combo(idDisplayRange), desc.varYDomainMode);
    // For a mode that is neither user defined nor min/max, the edits keep their previous text.
    if (desc.varYDomainMode == DomainUserDefined) {
        const auto& range = desc.yDomainUserDefined;
        SetEditValue(idBegin, range ? std::optional<double>(range->start) : std::nullopt, true);
        SetEditValue(idEnd, range ? std::optional<double>(range->stop) : std::nullopt, true);
    } else if (desc.varYDomainMode == DomainMinMax) {
        WriteStatistics();
    }
    updating = false;
}

bool VariablePanel::GetData(DrawDesc& desc)
{
    // All reads go into work, so the caller's description is untouched when a check fails.
    DrawDesc work = desc;
    work.mode = GetComboData(Combo(idDrawStyle));
    // In spectrum mode the display range controls are not read, and the description's range fields
    // stay as they were.
    if (work.mode == ModeSpectrum) {
        desc = work;
        return true;
    }
    work.varYDomainMode = GetComboData(Combo(idDisplayRange));
    if (work.varYDomainMode == DomainUserDefined) {
        const auto range = ReadBeginEnd(idBegin, idEnd,
                                        {"The begin range must be a number", "The end range must be a number",
                                         "The end range must be greater than begin range"});
        if (!range)
            return false;
        work.yDomainUserDefined = *range;
    } else {
        // Leaving user defined mode drops any stored user range.
        work.yDomainUserDefined.reset();
    }
    copy = work;
    desc = work;
    return true;
}

// --- X-Y plots ----------------------------------------------------------------------

XYPanel::XYPanel(const logger::RecordSet& recordSet, QWidget* parent) : CPlotPanel(recordSet, parent)
{
    resize(DluSize(206, 86));
    QComboBox* style = AddCombo(idDrawStyle, "Draw style", 54, 7, 60);
    AddComboEntry(style, QStringLiteral("Points"), ModePoints);
    AddComboEntry(style, QStringLiteral("Segments"), ModeSegments);
    QComboBox* range = AddCombo(idRange, "X-Y range", 54, 26, 60, false);
    AddComboEntry(range, QStringLiteral("All data"), DataRangeAll);
    AddComboEntry(range, QStringLiteral("Visible data"), DataRangeVisible);
    AddComboEntry(range, QStringLiteral("User defined"), DataRangeUserDefined);
    AddEdit(idBegin, 116, 26, 39);
    AddEdit(idEnd, 158, 26, 36);
    // The sampling and ratio lists are wider than the others: "X and Y domain" and "Keep
    // user defined" need 74 dialog units. Their edits give way on the left.
    QComboBox* sampling = AddCombo(idSampling, "X-Y sampling", 54, 45, 80, false);
    AddComboEntry(sampling, QStringLiteral("X domain"), SamplingXDomain);
    AddComboEntry(sampling, QStringLiteral("Y domain"), SamplingYDomain);
    AddComboEntry(sampling, QStringLiteral("X and Y domain"), SamplingXYDomain);
    AddComboEntry(sampling, QStringLiteral("Screen pixel"), SamplingScreenPixel);
    AddComboEntry(sampling, QStringLiteral("User defined"), SamplingUserDefined);
    AddEdit(idSamplingStep, 136, 45, 58);
    QComboBox* ratio = AddCombo(idRatioMode, "X-Y ratio", 54, 62, 80, false);
    AddComboEntry(ratio, QStringLiteral("Stretch"), 0, true);
    AddComboEntry(ratio, QStringLiteral("Keep user defined"), 1, true);
    AddEdit(idRatio, 136, 62, 58);

    // Wraps a write step into a selection handler with the same save and restore of updating used
    // in VariablePanel, followed by a single Changed call.
    auto rewriting = [this](auto write) {
        return [this, write] {
            const bool wasUpdating = updating;
            updating = true;
            write();
            updating = wasUpdating;
            Changed();
        };
    };
    OnSelChange(idRange, rewriting([this] {
        const bool user = GetComboData(Combo(idRange)) == DataRangeUserDefined;
        // Choosing user defined refills the edits from the user range stored in copy. Any other
        // choice empties them.
        SetEditValue(idBegin, user ? std::optional<double>(copy.dataRangeUserDefined.start) : std::nullopt, user);
        SetEditValue(idEnd, user ? std::optional<double>(copy.dataRangeUserDefined.stop) : std::nullopt, user);
    }));
    OnSelChange(idSampling, rewriting([this] {
        const bool user = GetComboData(Combo(idSampling)) == SamplingUserDefined;
        // A stored step that is not positive shows as 1: a description whose xyUserSampling is 0
        // shows 1 in the edit.
        const double step = copy.xyUserSampling > 0.0 ? copy.xyUserSampling : 1.0;
        SetEditValue(idSamplingStep, user ? std::optional<double>(step) : std::nullopt, user);
    }));
    OnSelChange(idRatioMode, rewriting([this] {
        const bool keep = GetComboData(Combo(idRatioMode)) == 1;
        // Switching to "Keep user defined" always starts the edit at 1, not at a previously stored
        // ratio.
        SetEditValue(idRatio, keep ? std::optional<double>(1.0) : std::nullopt, keep);
    }));
}

void XYPanel::SetData(const DrawDesc& desc)
{
    copy = desc;
    updating = true;
    SelectComboByData(Combo(idDrawStyle), desc.mode);
    SelectComboByData(Combo(idSampling), desc.xySampling);
    const bool userStep = desc.xySampling == SamplingUserDefined;
    SetEditValue(idSamplingStep, userStep ? std::optional<double>(desc.xyUserSampling) : std::nullopt, userStep);
    SelectComboByData(Combo(idRange), desc.dataRange);
    const bool userRange = desc.dataRange == DataRangeUserDefined;
    SetEditValue(idBegin, userRange ? std::optional<double>(desc.dataRangeUserDefined.start) : std::nullopt, userRange);
    SetEditValue(idEnd, userRange ? std::optional<double>(desc.dataRangeUserDefined.stop) : std::nullopt, userRange);
    // The ratio combo uses data 1 when the description has a ratio and 0 when it has none.
    SelectComboByData(Combo(idRatioMode), desc.xyAxisRatio ? 1 : 0);
    SetEditValue(idRatio, desc.xyAxisRatio ? std::optional<double>(*desc.xyAxisRatio) : std::nullopt, bool(desc.xyAxisRatio));
    updating = false;
}

bool XYPanel::GetData(DrawDesc& desc)
{
    DrawDesc work = desc;
    work.mode = GetComboData(Combo(idDrawStyle));
    work.dataRange = GetComboData(Combo(idRange));
    work.xySampling = GetComboData(Combo(idSampling));
    // The step is read only in user defined sampling; otherwise the stored xyUserSampling is
    // carried over unchanged. Zero is rejected along with negative values.
    if (work.xySampling == SamplingUserDefined) {
        const auto step = ReadEditNumber(idSamplingStep);
        if (!step) {
            ShowBalloonTip(idSamplingStep, "Invalid xy sampling value", "The sampling value must be a number");
            return false;
        }
        if (*step <= 0.0) {
            ShowBalloonTip(idSamplingStep, "Invalid xy sampling value",
                           "The sampling value must be a positive, non-zero number");
            return false;
        }
        work.xyUserSampling = *step;
    }
    // The range is read only for user defined data ranges. For the other choices the stored
    // dataRangeUserDefined is kept for a later switch back.
    if (work.dataRange == DataRangeUserDefined) {
        const auto range = ReadBeginEnd(idBegin, idEnd,
                                        {"The begin range value must be a positive, non-zero number",
                                         "The end range value must be a positive, non-zero number",
                                         "The end range value must be greater than begin range"});
        if (!range)
            return false;
        work.dataRangeUserDefined = *range;
    }
    // The bounds are inclusive: 0.0001 and 10000 pass, while 0.00009 fails.
    if (GetComboData(Combo(idRatioMode)) == 1) {
        const auto ratio = ReadEditNumber(idRatio);
        if (!ratio) {
            ShowBalloonTip(idRatio, "Invalid ratio value", "The ratio value must be a number");
            return false;
        }
        if (*ratio < minRatio || *ratio > maxRatio) {
            ShowBalloonTip(idRatio, "Invalid ratio value",
                           "The ratio value must be greater than " + FormatEditValue(minRatio) + " (1/"
                               + FormatEditValue(maxRatio) + ") and less than " + FormatEditValue(maxRatio));
            return false;
        }
        work.xyAxisRatio = *ratio;
    } else {
        work.xyAxisRatio.reset();
    }
    // This point is reached only after every check has passed, so copy and desc change together or
    // not at all.
    copy = work;
    desc = work;
    return true;
}

}  // namespace view2d
