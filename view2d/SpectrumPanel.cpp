/*
 * Edits the spectrum fields of a plot description and measures, from the record set, how evenly
 * the leaf's Y variable is sampled inside the chosen data range. SetData fills the controls and
 * the working copy from a description. ComputeSampling walks the filtered records of that range
 * into the sampling statistics, and WriteFrequencyText turns those statistics and the transform
 * size into the size box and the lowest and highest frequency text. The list handlers update the
 * copy and rerun these steps at once. GetData checks every control before it writes the copy and
 * the caller's description.
 */
#include "view2d/SpectrumPanel.h"

#include "core/CLocale.h"
#include "core/RecordSet.h"
#include "view2d/LayoutFile.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace view2d {

namespace {

// The record set's first and last times; SetData and Refresh read them again so that grown data is
// measured.
Range<double> TimeRangeOf(const logger::RecordSet& recordSet)
{
    const auto [first, last] = recordSet.GetTimeRange();
    return {first, last};
}

// Numbers in balloon and frequency texts use the dialog's edit format.
std::string Number(double value)
{
    return CBaseDialog::FormatEditValue(value);
}

}  // namespace

SpectrumPanel::SpectrumPanel(const logger::RecordSet& recordSet, QWidget* parent, double visibleBegin, double visibleEnd)
    : CPlotPanel(recordSet, parent), visibleRange{visibleBegin, visibleEnd}, dataSpan(TimeRangeOf(recordSet))
{
    // Sizes and positions here are dialog units.
    resize(DluSize(205, 126));
    FillDrawStyleCombo(AddCombo(idDrawStyle, "Draw style", 54, 7, 60));
    QComboBox* xScale = AddCombo(idXScale, "X scale", 54, 26, 60);
    AddComboEntry(xScale, QStringLiteral("Linear"), XScaleLinear, true);
    AddComboEntry(xScale, QStringLiteral("Log"), XScaleLog, true);
    Place(new QLabel(QStringLiteral("Y range [dB]"), this), 7, 44, 45, 10);
    AddEdit(idLowDb, 54, 42, 60, true);
    AddEdit(idHighDb, 117, 42, 59, true);
    QComboBox* data = AddCombo(idData, "DFT data", 53, 63, 60, false);
    AddComboEntry(data, QStringLiteral("All data"), DataRangeAll, true);
    AddComboEntry(data, QStringLiteral("Visible data"), DataRangeVisible, true);
    QComboBox* sizeMode = AddCombo(idSizeMode, "DFT size", 53, 82, 76, false);
    AddComboEntry(sizeMode, QStringLiteral("Available data"), TransformAvailableData, true);
    AddComboEntry(sizeMode, QStringLiteral("Fixed, from head"), TransformFixedFromHead, true);
    AddComboEntry(sizeMode, QStringLiteral("Fixed from tail"), TransformFixedFromTail, true);
    AddComboEntry(sizeMode, QStringLiteral("Fixed, multiple"), TransformFixedMultiple, true);
    Place(SetId(new QLineEdit(this), idSize), 135, 82, 55, 14);
    Place(new QLabel(QStringLiteral("Lowest/highest freq"), this), 7, 103, 68, 10);
    // The frequency box only shows computed text and is created disabled.
    Place(SetId(new QLineEdit(this), idFrequency), 76, 101, 114, 14)->setEnabled(false);

    // Both lists are read into the copy so that the text follows the user's choice at once.
    OnSelChange(idData, [this] {
        Changed();
        copy.dataRange = GetComboData(Combo(idData));
        // Only the data range changes which records are measured, so only this handler recomputes
        // the sampling.
        ComputeSampling(copy);
        WriteFrequencyText(copy, true);
    });
    OnSelChange(idSizeMode, [this] {
        Changed();
        copy.spectrumTransformMode = GetComboData(Combo(idSizeMode));
        WriteFrequencyText(copy, true);
    });
    OnEditChange(idSize, [this] {
        // WriteFrequencyText can set this edit's text, which would raise this handler again; the
        // flag stops that recursion.
        if (editingSize)
            return;
        Changed();
        editingSize = true;
        // With rewriteSize false the typed size stays as typed, while the frequency text is
        // computed from the size already stored in the copy.
        WriteFrequencyText(copy, false);
        editingSize = false;
    });
}

void SpectrumPanel::SetData(const DrawDesc& desc)
{
    // Read first because the "All data" range measures exactly this span.
    dataSpan = TimeRangeOf(recordSet);
    copy = desc;
    // Held set while the controls are filled from the description, and cleared at the end.
    updating = true;
    SelectComboByData(Combo(idDrawStyle), copy.mode);
    SelectComboByData(Combo(idXScale), copy.spectrumXScale);
    SetEditValue(idLowDb, copy.spectrumYRangeDb.start, true);
    SetEditValue(idHighDb, copy.spectrumYRangeDb.stop, true);
    // A fresh leaf shows "Visible data"; the description follows at the next accepted edit.
    if (copy.dataRange != DataRangeAll && copy.dataRange != DataRangeVisible)
        copy.dataRange = DataRangeVisible;
    SelectComboByData(Combo(idData), copy.dataRange);
    SelectComboByData(Combo(idSizeMode), copy.spectrumTransformMode);
    // Runs after the data list is selected and the copy's range corrected, so the statistics match
    // what the list shows.
    ComputeSampling(copy);
    WriteFrequencyText(copy, true);
    updating = false;
}

void SpectrumPanel::Refresh()
{
    dataSpan = TimeRangeOf(recordSet);
    ComputeSampling(copy);
    WriteFrequencyText(copy, true);
}

void SpectrumPanel::ComputeSampling(const DrawDesc& desc)
{
    // DataRangeNone counts as visible data; any other unknown value leaves the empty range 0 to 0,
    // which yields no samples.
    Range<double> range{0.0, 0.0};
    if (desc.dataRange == DataRangeNone || desc.dataRange == DataRangeVisible)
        range = visibleRange;
    else if (desc.dataRange == DataRangeAll)
        range = dataSpan;

    const std::vector<logger::Record>& records = recordSet.Filtered();
    const int timeIndex = recordSet.GetTimeIndex();
    unsigned count = 0;
    double previous = 0.0;
    double sum = 0.0, sumSquares = 0.0, smallest = 0.0, largest = 0.0;
    std::vector<double> intervals;
    // Starts at the index LowerBound gives for range.start and stops at the first record later
    // than range.stop. Records without a time or without a Y value are skipped and not counted, so
    // an interval spans the gap they leave: times 0, 1, 2, 3 with no Y at 2 give intervals 1 and
    // 2.
    for (std::size_t i = recordSet.LowerBound(records.size(), range.start); i < records.size(); ++i) {
        double time = 0.0, value = 0.0;
        if (!records[i].GetValue(timeIndex, time))
            continue;
        if (time > range.stop)
            break;
        if (!records[i].GetValue(desc.varYIndex, value))
            continue;
        if (count > 0)
            intervals.push_back(time - previous);
        previous = time;
        ++count;
    }
    // Statistics of fewer than two samples would describe other data: they are reset.
    sampling = Sampling();
    // The count is kept even below two, so the size box and the size warning in GetData can show
    // it.
    sampling.sampleCount = count;
    if (intervals.empty())
        return;
    // Minimum, maximum and sum come from one pass; the mean must be known before the squared
    // deviations are summed in the second.
    smallest = largest = intervals.front();
    for (double interval : intervals) {
        sum += interval;
        smallest = std::min(smallest, interval);
        largest = std::max(largest, interval);
    }
    const double mean = sum / double(intervals.size());
    for (double interval : intervals)
        sumSquares += (interval - mean) * (interval - mean);
    sampling.meanInterval = mean;
    sampling.minInterval = smallest;
    sampling.maxInterval = largest;
    // Population standard deviation, divided by the number of intervals: intervals 0.01, 0.01,
    // 0.02 give mean 0.01333 and deviation about 0.0047.
    sampling.stdInterval = std::sqrt(sumSquares / double(intervals.size()));
}

void SpectrumPanel::WriteFrequencyText(const DrawDesc& desc, bool rewriteSize)
{
    auto* sizeEdit = Item<QLineEdit>(idSize);
    if (desc.spectrumTransformMode == TransformAvailableData) {
        sizeEdit->setText(QString::number(sampling.sampleCount));
        sizeEdit->setEnabled(false);
    } else if (rewriteSize) {
        sizeEdit->setText(QString::number(std::max(desc.spectrumTransformSize, minTransformSize)));
        sizeEdit->setEnabled(true);
    }
    // Available-data mode uses the sample count; the fixed modes use the stored size, raised to
    // minTransformSize.
    const double n = desc.spectrumTransformMode == TransformAvailableData
                         ? double(sampling.sampleCount)
                         : double(std::max(desc.spectrumTransformSize, minTransformSize));
    // No frequency text for fewer than two samples, a zero mean interval or no size.
    if (sampling.sampleCount < 2 || !(sampling.meanInterval > 0.0) || n <= 0.0) {
        SetDlgItemText(idFrequency, QString());
    } else {
        // Bin 1 lies at 2 * nyquist / n, which equals 1 / (n * meanInterval): a mean interval of
        // 0.01 s gives 50 Hz, and n = 1000 gives 0.1 Hz as the lowest frequency.
        const double nyquist = 1.0 / (2.0 * sampling.meanInterval);
        const double lowest = nyquist / (n * 0.5);
        SetDlgItemText(idFrequency, QString::fromStdString(Number(lowest) + " Hz / " + Number(nyquist) + " Hz"));
    }
    // The threshold is in absolute time units, not relative to the mean interval.
    if (sampling.stdInterval > 0.001)
        ShowBalloonTip(idFrequency, "DFT data redistribution warning",
                       "Data samples are distrubited unevenly in time. DFT may be unreliable.\n"
                       "Min, avg, max samples duration: "
                           + Number(sampling.minInterval) + ", " + Number(sampling.meanInterval) + ", "
                           + Number(sampling.maxInterval) + " Standard deviation: " + Number(sampling.stdInterval),
                       platform::BoxIcon::Warning);
}

bool SpectrumPanel::GetData(DrawDesc& desc)
{
    // Fields are gathered in a working copy, so a rejected field leaves both desc and copy as they
    // were.
    DrawDesc work = desc;
    work.mode = GetComboData(Combo(idDrawStyle));
    work.spectrumXScale = GetComboData(Combo(idXScale));
    const std::string limits = Number(minDb) + " and less than " + Number(maxDb);
    const auto low = ReadEditNumber(idLowDb);
    if (!low) {
        ShowBalloonTip(idLowDb, "Invalid value", "The value must be a floating-point number");
        return false;
    }
    // Both bounds are inclusive: minDb and maxDb themselves are accepted.
    if (*low < minDb || *low > maxDb) {
        ShowBalloonTip(idLowDb, "Invalid value", "Rang emust be greater than " + limits);
        return false;
    }
    const auto high = ReadEditNumber(idHighDb);
    if (!high) {
        ShowBalloonTip(idHighDb, "Invalid value", "The value must be a floating-point number");
        return false;
    }
    if (*high < minDb || *high > maxDb) {
        ShowBalloonTip(idHighDb, "Invalid value", "Range must be greater than " + limits);
        return false;
    }
    // Equal bounds are rejected, so the dB range always has a positive width.
    if (!(*high > *low)) {
        ShowBalloonTip(idLowDb, "Invalid value", "Minimal range must be lower than maximal range");
        return false;
    }
    work.spectrumYRangeDb = {*low, *high};
    work.dataRange = GetComboData(Combo(idData));
    work.spectrumTransformMode = GetComboData(Combo(idSizeMode));
    if (work.spectrumTransformMode != TransformAvailableData) {
        const auto size = ReadEditNumber(idSize);
        if (!size) {
            ShowBalloonTip(idSize, "Invalid DFT size", "DFT size must be a integer number");
            return false;
        }
        // The size is truncated toward zero before the checks: 512.9 becomes 512.
        const double truncated = std::trunc(*size);
        if (truncated < minTransformSize) {
            ShowBalloonTip(idSize, "Invalid DFT size", "DFT size must be greater than " + Number(minTransformSize));
            return false;
        }
        // Beyond this the transform's buffers alone would take gigabytes.
        if (truncated > maxTransformSize) {
            ShowBalloonTip(idSize, "Invalid DFT size", "DFT size must not be greater than " + std::to_string(maxTransformSize));
            return false;
        }
        work.spectrumTransformSize = int(truncated);
        // Only a warning: a size above the sample count is still accepted.
        if (unsigned(work.spectrumTransformSize) > sampling.sampleCount)
            ShowBalloonTip(idSize, "DFT size warning",
                           "DFT size is greater than available data samples (" + std::to_string(sampling.sampleCount) + ")",
                           platform::BoxIcon::Warning);
    }
    // The copy takes the accepted values so later list changes start from them.
    copy = work;
    desc = work;
    return true;
}

}  // namespace view2d
