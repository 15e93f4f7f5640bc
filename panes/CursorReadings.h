#pragma once

#include "view2d/DrawTreeNode.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DocumentPack;

namespace logger {
class RecordSet;
}

namespace readings {

class DisplayItem;

// Time of day "hh:mm:ss.cc" (hours blank-padded, whole days dropped, "-" before a negative
// time); empty for NaN, infinities and times too large to count in hundredths.
std::wstring FormatTime(double seconds);
// The value without its fraction, "%d"; empty when it is no number or does not fit an int.
std::wstring FormatSampleNumber(double value);
// "%f" in the C locale; empty for a missing value (NaN).
std::wstring FormatFloat(double value);
std::wstring FormatInt(int value);

// The value of variable at time t in the filtered records of set: linear between the nearest
// valid samples around t, the one sample when t lies beyond them, 0 when the variable has no
// valid sample. Variable -1 (no such variable) gives the missing value.
double ValueAt(const logger::RecordSet& set, int variable, double t);

// The time-plot leaves of a layout, depth first: (varYIndex, varYName) per leaf, a variable
// plotted twice listed twice. X-Y plots, spectra and leaves without a plot add nothing.
std::vector<std::pair<int, std::string>> CollectTimePlotVariables(const view2d::Layout& layout);

// The texts of one cursor row ("By time", "By position"): both cursors and their difference,
// written as soon as a cursor moves. Pushing the value already shown changes nothing.
class PushItemUpdater {
public:
    using Formatter = std::function<std::wstring(double)>;

    PushItemUpdater(std::shared_ptr<DisplayItem> row, Formatter formatter);

    void SetCursor1(double value);
    void SetCursor2(double value);
    void UpdateDifference();

private:
    void Push(double& slot, int column, double value);

    double value1;
    double value2;
    double difference;
    std::shared_ptr<DisplayItem> row;
    Formatter formatter;
};

// The texts of one plot row: the variable at cursor 1, at cursor 2 and their difference,
// computed when a cell is painted and kept until its cursor moves (Reset). Keeps the pack
// alive as long as the row.
class PullItemUpdater {
public:
    PullItemUpdater(boost::shared_ptr<DocumentPack> pack, int variable);

    std::wstring Cursor1Text();
    std::wstring Cursor2Text();
    std::wstring DifferenceText();
    // Column 1, 2 or 3.
    std::wstring ColumnText(int column);
    bool IsCurrent(int column) const;
    // Column 1 forgets the value at cursor 1, column 2 at cursor 2, column 3 both.
    void Reset(int column);

    double ValueAt(double t) const;

private:
    void Compute1();
    void Compute2();

    boost::shared_ptr<DocumentPack> pack;
    int variable;
    bool current1 = false;
    bool current2 = false;
    bool current3 = false;
    double value1;
    double value2;
};

} // namespace readings
