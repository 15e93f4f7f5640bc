#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace importer {

class JKVAllView;

// One data line of a JKV log, in metric units.
struct JKVSample {
    // Channels the logger recorded; they decide which variables a record gets.
    static constexpr std::uint8_t hasVario = 0x01;
    static constexpr std::uint8_t hasTemp1 = 0x02;
    static constexpr std::uint8_t hasAlti = 0x04;  // also VarioTheoretical
    static constexpr std::uint8_t hasVin = 0x08;
    static constexpr std::uint8_t hasPress = 0x10;
    static constexpr std::uint8_t hasAltiVoltage = 0x40;
    static constexpr std::uint8_t hasTemp2 = 0x80;

    std::uint8_t flags = 0;
    float Alti = 0.0f;
    float Vario = 0.0f;
    float VarioTheoretical = 0.0f;
    float Vin = 0.0f;
    float Temp1 = 0.0f;
    float Press = 0.0f;
    float AltiVoltage = 0.0f;
    float Temp2 = 0.0f;
    float SerIn1 = 0.0f;
    float SerIn2 = 0.0f;
    std::uint8_t cc = 0;  // hundredths
    std::uint8_t ss = 0;
    std::uint8_t mm = 0;
    std::uint8_t hh = 0;
    std::uint16_t id = 0;
};

// One marker line of a format 2 file, kept in file order.
struct JKVMarker {
    static constexpr std::uint8_t sessionHeader = 1;
    static constexpr std::uint8_t viewDefinition = 3;
    static constexpr std::uint8_t metadata = 4;
    static constexpr std::uint8_t mark = 5;

    int sampleIndex = 0;  // samples read before the line
    std::uint8_t type = 0;
    // Session header: value1 = session number. View definition: start, count, parent id.
    int value1 = 0;
    int value2 = 0;
    int value3 = 0;
    std::wstring label;  // the whole line
};

struct JKVData {
    std::vector<JKVSample> samples;
    std::vector<JKVMarker> markers;
    bool fileMetric = true;
    std::shared_ptr<JKVAllView> root;
};

} // namespace importer
