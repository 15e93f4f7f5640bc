/*
 * Provides the cursor readings for a plotted document. It formats times and numbers as wide text
 * and finds a variable's value at a cursor time by linear interpolation between the nearest
 * records that hold it. It also collects the variables of time plots from a layout tree.
 * PushItemUpdater is handed cursor values and rewrites a row's column text only when a value
 * changes. PullItemUpdater computes values on demand from the document's cursors and caches them
 * until Reset.
 */
#include "panes/CursorReadings.h"

#include "core/CLocale.h"
#include "core/Missing.h"
#include "core/RecordSet.h"
#include "document/DocumentPack.h"
#include "panes/DisplayItem.h"

#include <cmath>
#include <limits>
#include <optional>

namespace readings {

namespace {

std::wstring Wide(const std::string& text)
{
    // A byte-by-byte widening, correct only for ASCII text.
    return std::wstring(text.begin(), text.end());   // formatted numbers are ASCII
}

struct Sample {
    double time;
    double value;
};

std::optional<Sample> SampleOf(const logger::Record& record, int timeIndex, int variable)
{
    double time = 0.0;
    double value = 0.0;
    // A record that lacks either the variable or the time gives no sample, so the search passes
    // over it.
    if (!record.GetValue(variable, value) || !record.GetValue(timeIndex, time))
        return std::nullopt;
    return Sample{time, value};
}

void Collect(const view2d::DrawTreeNode& node, std::vector<std::pair<int, std::string>>& out)
{
    // Only leaves in a time plot mode contribute. Recursion goes only through internal node types,
    // and every other type is skipped.
    if (node.type == view2d::NodeLeaf) {
        if (node.desc && view2d::IsTimePlotMode(node.desc->mode))
            out.emplace_back(node.desc->varYIndex, node.desc->varYName);
        return;
    }
    if (!view2d::IsInternalNodeType(node.type))
        return;
    for (const view2d::DrawTreeNode& child : node.childNodes)
        Collect(child, out);
}

} // namespace

std::wstring FormatTime(double seconds)
{
    const double a = std::fabs(seconds) * 100.0;
    // Beyond 2^53 hundredths the count is no longer exact, and far beyond it no integer holds it.
    if (!std::isfinite(a) || a > 9.0e15)
        return {};
    const long long c = std::llround(a);
    const int hours = static_cast<int>((c / 360000) % 24);
    const int minutes = static_cast<int>((c / 6000) % 60);
    const int secs = static_cast<int>((c / 100) % 60);
    const int hundredths = static_cast<int>(c % 100);
    // Example: 3725.5 s gives 372550 hundredths and " 1:02:05.50". Hours wrap at 24.
    return Wide(clocale::Format(seconds < 0 ? "-%2d:%.2d:%.2d.%.2d" : "%2d:%.2d:%.2d.%.2d", hours, minutes, secs,
                                hundredths));
}

std::wstring FormatSampleNumber(double value)
{
    // The bounds keep the cast to int defined. The cast truncates toward zero, so -2147483648.9
    // gives INT_MIN.
    if (!std::isfinite(value) || value <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0 ||
        value >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0)
        return {};
    return FormatInt(static_cast<int>(value));
}

std::wstring FormatFloat(double value)
{
    // A missing value shows as an empty cell.
    if (logger::IsMissing(value))
        return {};
    return Wide(clocale::Format("%f", value));
}

std::wstring FormatInt(int value)
{
    return Wide(clocale::Format("%d", value));
}

double ValueAt(const logger::RecordSet& set, int variable, double t)
{
    // A negative variable index means no variable and gives a missing value.
    if (variable < 0)
        return logger::MissingValue;
    const std::vector<logger::Record>& records = set.Filtered();
    const int timeIndex = set.GetTimeIndex();
    const std::size_t n = records.size();
    const std::size_t b = set.LowerBound(n, t);
    std::optional<Sample> left;
    std::optional<Sample> right;
    // Outward from the lower bound, one record to each side per step. i runs up to n inclusive
    // so that a cursor after the last record (b == n) still reaches record 0.
    for (std::size_t i = 0; i <= n; ++i) {
        if (i == 0) {
            if (b < n)
                if (const std::optional<Sample> s = SampleOf(records[b], timeIndex, variable))
                    (s->time >= t ? right : left) = s;
        } else {
            if (!left && i <= b)
                left = SampleOf(records[b - i], timeIndex, variable);
            if (!right && b + i < n)
                right = SampleOf(records[b + i], timeIndex, variable);
        }
        // The search stops once each side is either found or has run out of records.
        if (!((!left && i < b) || (!right && b + i < n)))
            break;
    }
    if (left && right) {
        // Equal times would divide by zero, so the right value is taken.
        if (right->time == left->time)
            return right->value;
        // Example: left (10 s, 2) and right (20 s, 6) at t = 15 give (5·6 + 5·2) / 10 = 4.
        return ((t - left->time) * right->value + (right->time - t) * left->value) / (right->time - left->time);
    }
    if (left)
        return left->value;
    if (right)
        return right->value;
    // When no record holds the variable the result is 0.0, not a missing value.
    return 0.0;
}

std::vector<std::pair<int, std::string>> CollectTimePlotVariables(const view2d::Layout& layout)
{
    std::vector<std::pair<int, std::string>> out;
    // An empty layout yields an empty list.
    if (layout)
        Collect(*layout, out);
    return out;
}

// All three start missing, so the difference column stays unwritten until both cursors have
// values.
PushItemUpdater::PushItemUpdater(std::shared_ptr<DisplayItem> row, Formatter formatter)
    : value1(logger::MissingValue), value2(logger::MissingValue), difference(logger::MissingValue), row(std::move(row)),
      formatter(std::move(formatter))
{
}

void PushItemUpdater::SetCursor1(double value)
{
    Push(value1, 1, value);
}

void PushItemUpdater::SetCursor2(double value)
{
    Push(value2, 2, value);
}

void PushItemUpdater::Push(double& slot, int column, double value)
{
    // An unchanged value skips the redraw. Columns 1 and 2 hold the cursors and column 3 the
    // difference.
    if (value == slot)
        return;
    slot = value;
    row->SetColumnText(column, formatter(value));
    UpdateDifference();
}

void PushItemUpdater::UpdateDifference()
{
    // With either cursor missing, the last difference shown is left in place.
    if (logger::IsMissing(value1) || logger::IsMissing(value2))
        return;
    const double d = value2 - value1;
    if (d == difference)
        return;
    difference = d;
    row->SetColumnText(3, formatter(d));
}

PullItemUpdater::PullItemUpdater(boost::shared_ptr<DocumentPack> pack, int variable)
    : pack(std::move(pack)), variable(variable), value1(logger::MissingValue), value2(logger::MissingValue)
{
}

void PullItemUpdater::Compute1()
{
    // Computed once and cached until Reset marks it missing again.
    if (logger::IsMissing(value1))
        value1 = ValueAt(pack->cursor1.Get());
}

void PullItemUpdater::Compute2()
{
    if (logger::IsMissing(value2))
        value2 = ValueAt(pack->cursor2.Get());
}

std::wstring PullItemUpdater::Cursor1Text()
{
    Compute1();
    // Records that this column has been rendered since its last Reset.
    current1 = true;
    return FormatFloat(value1);
}

std::wstring PullItemUpdater::Cursor2Text()
{
    Compute2();
    current2 = true;
    return FormatFloat(value2);
}

std::wstring PullItemUpdater::DifferenceText()
{
    Compute1();
    Compute2();
    current3 = true;
    // Both values are computed first, so the difference never uses a value that is still missing.
    return FormatFloat(value2 - value1);
}

std::wstring PullItemUpdater::ColumnText(int column)
{
    switch (column) {
    case 1: return Cursor1Text();
    case 2: return Cursor2Text();
    // Any column other than 1 or 2 is the difference.
    default: return DifferenceText();
    }
}

bool PullItemUpdater::IsCurrent(int column) const
{
    switch (column) {
    case 1: return current1;
    case 2: return current2;
    default: return current3;
    }
}

void PullItemUpdater::Reset(int column)
{
    // Reset(3) drops both cached values but clears only current3. Reset(1) and Reset(2) drop their
    // own value and flag.
    if (column == 1 || column == 3) {
        value1 = logger::MissingValue;
        if (column == 1)
            current1 = false;
    }
    if (column == 2 || column == 3) {
        value2 = logger::MissingValue;
        if (column == 2)
            current2 = false;
    }
    if (column == 3)
        current3 = false;
}

double PullItemUpdater::ValueAt(double t) const
{
    // Always reads the document's current record set.
    return readings::ValueAt(*pack->recordSet, variable, t);
}

} // namespace readings
