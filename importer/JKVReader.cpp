#include "importer/JKVReader.h"

#include "core/CLocale.h"
#include "core/StringConv.h"
#include "importer/JKVViews.h"
#include "importer/VarioEstimator.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace importer {
namespace {

// Splits a file into lines as a Windows text-mode stream delivered them: CR LF reads as
// LF and 0x1A ends the file.
class LineSource {
public:
    explicit LineSource(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\x1a'))) {}

    // The next line without its line end; false at the first empty line or the end.
    bool Next(std::string_view& line)
    {
        if (position_ >= bytes_.size())
            return false;
        const std::size_t end = bytes_.find('\n', position_);
        line = bytes_.substr(position_, end == std::string_view::npos ? std::string_view::npos : end - position_);
        position_ = end == std::string_view::npos ? bytes_.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return !line.empty();
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

// The rest of a line, scanned field by field as scanf read it: each field is read from the
// start of the text, then the text up to its separator is dropped. A missing separator
// means the field was the last one, so every later field keeps its earlier value (instead
// of reading the last field again).
class FieldText {
public:
    explicit FieldText(std::wstring_view text) : text_(text) {}

    std::size_t Remaining() const { return text_.size(); }

    void SkipPast(wchar_t separator)
    {
        const std::size_t at = text_.find(separator);
        text_ = at == std::wstring_view::npos ? std::wstring_view() : text_.substr(at + 1);
    }

    // "%d" or "%<width>d", saturated to the range of an int.
    std::optional<int> Decimal(std::size_t width = SIZE_MAX) const
    {
        std::size_t i = FirstNonBlank();
        const std::size_t limit = width == SIZE_MAX ? text_.size() : std::min(text_.size(), i + width);
        bool negative = false;
        if (i < limit && (text_[i] == L'+' || text_[i] == L'-'))
            negative = text_[i++] == L'-';
        long long value = 0;
        const std::size_t digits = i;
        for (; i < limit && text_[i] >= L'0' && text_[i] <= L'9'; ++i)
            value = std::min<long long>(value * 10 + (text_[i] - L'0'), 1LL + INT_MAX);
        if (i == digits)
            return std::nullopt;
        value = negative ? -value : value;
        return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    }

    // "%x" or "%<width>x" as the C library scans it: a sign and a "0x" prefix may come first
    // (the width counts them), a minus negates in unsigned arithmetic, and a "0x" without
    // digits reads 0. Only the low bits matter to the callers.
    std::optional<std::uint64_t> Hex(std::size_t width = SIZE_MAX) const
    {
        std::size_t i = FirstNonBlank();
        const std::size_t limit = width == SIZE_MAX ? text_.size() : std::min(text_.size(), i + width);
        bool negative = false;
        if (i < limit && (text_[i] == L'+' || text_[i] == L'-'))
            negative = text_[i++] == L'-';
        const bool prefix = i + 1 < limit && text_[i] == L'0' && (text_[i + 1] == L'x' || text_[i + 1] == L'X');
        if (prefix)
            i += 2;
        std::uint64_t value = 0;
        const std::size_t digits = i;
        for (; i < limit; ++i) {
            const int digit = HexDigit(text_[i]);
            if (digit < 0)
                break;
            value = value * 16 + static_cast<std::uint64_t>(digit);
        }
        if (i == digits && !prefix)
            return std::nullopt;
        return negative ? 0 - value : value;
    }

    // "%g" into a float, as strtof reads it in the C locale (out of the float range gives an
    // infinity).
    std::optional<float> Real() const
    {
        std::string number;
        for (std::size_t i = FirstNonBlank(); i < text_.size() && text_[i] > L' ' && text_[i] < 0x7f; ++i)
            number += static_cast<char>(text_[i]);
        return clocale::ParseFloat(number, clocale::Trailing::Allow);
    }

private:
    // scanf's white space, except TAB: a TAB separates fields, so an empty field keeps its
    // earlier value instead of taking the next field's.
    std::size_t FirstNonBlank() const
    {
        std::size_t i = 0;
        while (i < text_.size() && (text_[i] == L' ' || (text_[i] >= L'\n' && text_[i] <= L'\r')))
            ++i;
        return i;
    }

    static int HexDigit(wchar_t c)
    {
        if (c >= L'0' && c <= L'9')
            return c - L'0';
        if (c >= L'a' && c <= L'f')
            return c - L'a' + 10;
        if (c >= L'A' && c <= L'F')
            return c - L'A' + 10;
        return -1;
    }

    std::wstring_view text_;
};

enum class Format { None, One, Two };

Format DetectFormat(std::wstring_view header)
{
    std::size_t p = header.find(L"Time");
    if (p == std::wstring_view::npos || p == 0)
        p = header.find(L"Czas");
    if (p == std::wstring_view::npos || p == 0)
        return Format::None;
    return p >= 10 ? Format::One : Format::Two;
}

void Assign(float& field, std::optional<float> value)
{
    if (value)
        field = *value;
}

template <class Int>
void AssignLow(Int& field, std::optional<int> value)
{
    if (value)
        field = static_cast<Int>(*value);
}

class Parser {
public:
    // Until a line supplies them, a format 1 file's flags keep every channel.
    explicit Parser(JKVData& data) : data_(data) { state_.flags = 0xff; }

    void ParseFormat1Line(std::wstring line)
    {
        if (line.front() == L';' || line.starts_with(L"Cfg"))
            return;
        std::replace(line.begin(), line.end(), L',', L'.');
        FieldText text(line);
        if (const auto flags = text.Hex())
            state_.flags = static_cast<std::uint8_t>(*flags);
        text.SkipPast(L'\t');
        if (const auto id = text.Hex(4))
            state_.id = static_cast<std::uint16_t>(*id);
        text.SkipPast(L'\t');
        ParseTime(text);
        if (text.Remaining() > 3) {
            ParseValues(text);
        } else {
            state_.Vin = 0.0f;
            state_.Alti = 0.0f;
            state_.Temp1 = 0.0f;
            state_.Vario = 0.0f;
        }
        state_.VarioTheoretical = vario_.Estimate(state_.Alti, 200, state_);
        data_.samples.push_back(state_);
    }

    void ParseFormat2Line(std::wstring line, int lineNumber)
    {
        const wchar_t first = line.front();
        if (first == L'#' && line.starts_with(L"#view"))
            return ParseViewDefinition(std::move(line));
        if (first == L'#')
            return ParseSessionHeader(std::move(line));
        if (first == L'@' || first == L'!') {
            AddMarker(first == L'@' ? JKVMarker::metadata : JKVMarker::mark, std::move(line));
            return;
        }
        if (first == L';') {
            if (lineNumber == 2) {
                const std::size_t at = line.find(L"[m]");
                data_.fileMetric = at != std::wstring::npos && at >= 1;
            }
            return;
        }
        std::replace(line.begin(), line.end(), L',', L'.');
        FieldText text(line);
        ParseTime(text);
        ParseValues(text);
        JKVSample sample = state_;
        sample.flags = sessionFlags_;
        sample.id = sessionId_;
        if (!data_.fileMetric)
            ConvertToMetric(sample);
        sample.VarioTheoretical = vario_.Estimate(sample.Alti, period_, sample);
        data_.samples.push_back(sample);
    }

private:
    void ParseTime(FieldText& text)
    {
        AssignLow(state_.hh, text.Decimal(2));
        text.SkipPast(L':');
        AssignLow(state_.mm, text.Decimal(2));
        text.SkipPast(L':');
        AssignLow(state_.ss, text.Decimal(2));
        text.SkipPast(L'.');
        AssignLow(state_.cc, text.Decimal(2));
        text.SkipPast(L'\t');
    }

    void ParseValues(FieldText& text)
    {
        for (float* field : {&state_.Vin, &state_.Alti, &state_.Temp1, &state_.Vario, &state_.Press, &state_.Temp2,
                             &state_.AltiVoltage, &state_.SerIn1, &state_.SerIn2}) {
            if (text.Remaining() == 0)
                return;
            Assign(*field, text.Real());
            text.SkipPast(L'\t');
        }
    }

    void ParseViewDefinition(std::wstring line)
    {
        FieldText text(line);
        int values[3] = {0, 0, 0};
        for (int& value : values) {
            text.SkipPast(L'=');
            if (const auto number = text.Decimal())
                value = *number;
        }
        JKVMarker& marker = AddMarker(JKVMarker::viewDefinition, std::move(line));
        marker.value1 = values[0];
        marker.value2 = values[1];
        marker.value3 = values[2];
    }

    void ParseSessionHeader(std::wstring line)
    {
        FieldText text(line);
        text.SkipPast(L'=');
        if (const auto id = text.Hex(6))
            sessionId_ = static_cast<std::uint16_t>(*id);
        text.SkipPast(L'=');
        if (const auto flags = text.Hex(4))
            sessionFlags_ = static_cast<std::uint8_t>(*flags);
        text.SkipPast(L'=');
        if (const auto period = text.Decimal())
            period_ = *period;
        text.SkipPast(L'=');
        if (const auto number = text.Decimal())
            sessionNumber_ = *number;
        JKVMarker& marker = AddMarker(JKVMarker::sessionHeader, std::move(line));
        marker.value1 = sessionNumber_;
    }

    JKVMarker& AddMarker(std::uint8_t type, std::wstring line)
    {
        JKVMarker& marker = data_.markers.emplace_back();
        marker.sampleIndex = static_cast<int>(std::min<std::size_t>(data_.samples.size(), INT_MAX));
        marker.type = type;
        marker.label = std::move(line);
        return marker;
    }

    // Feet, feet per minute (in the logger's own scale), Fahrenheit and inches of mercury
    // (in tenths) to metres, m/s, Celsius and Pa.
    static void ConvertToMetric(JKVSample& sample)
    {
        sample.Alti *= 0.3048f;
        sample.Vario *= 0.005077399779111147f;
        if (sample.Temp1 != 0.0f)
            sample.Temp1 = (sample.Temp1 - 32.0f) * 5.0f / 9.0f;
        sample.Press = sample.Press / 10.0f * 3386.39f;
    }

    JKVData& data_;
    JKVSample state_;  // the values, time, flags and id of the lines so far
    std::uint8_t sessionFlags_ = 0xff;
    std::uint16_t sessionId_ = 0;
    int period_ = 200;
    int sessionNumber_ = 0;
    VarioEstimator vario_;
};

} // namespace

JKVData ReadJKVText(std::string_view bytes)
{
    JKVData data;
    LineSource lines(bytes);
    std::string_view line;
    if (lines.Next(line)) {
        const Format format = DetectFormat(StringToWString(line));
        Parser parser(data);
        for (int number = 2; lines.Next(line); ++number) {
            if (format == Format::One)
                parser.ParseFormat1Line(StringToWString(line));
            else if (format == Format::Two)
                parser.ParseFormat2Line(StringToWString(line), number);
        }
    }
    BuildViewTree(data);
    return data;
}

JKVData ReadJKVFile(const std::wstring& path)
{
    std::ifstream file(WStringToString(path), std::ios::binary);
    if (!file)
        throw std::runtime_error("Cannot open file");
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        throw std::runtime_error("Cannot read file");
    return ReadJKVText(bytes);
}

} // namespace importer
