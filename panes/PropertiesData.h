#pragma once

#include "panes/ReadingListener.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace readings {

// The catalogue of the 61 named live readings in 10 groups, kept current from telemetry like
// the properties pane. Each reading formats its value (C locale) into its text and tells its
// listeners when the text changed. Qt-free; user-interface thread only.
class PropertiesData {
public:
    static constexpr int kindUnusable = 1;
    static constexpr int kindFloat = 2;
    static constexpr int kindInt = 3;
    static constexpr int kindTime = 4;
    static constexpr const wchar_t* formatterError = L"<Formatter error>";

    struct Item {
        Item(int index, std::wstring name, std::wstring description, std::wstring format);

        // Sets kind from the format: only "%d" and "%f" conversions with digits and a point.
        void ClassifyFormat();
        void SetFloat(float value);
        void SetInt(int value);
        void SetTime(int hour, int minute, int second);
        // The text to every live listener, column 1; expired listeners are dropped.
        void NotifyListeners();

        int index;
        std::wstring name;
        std::wstring description;
        std::wstring format;
        int kind = kindUnusable;
        std::wstring text;
        std::vector<std::weak_ptr<ReadingListener>> listeners;

    private:
        void SetText(std::wstring next);
    };

    struct Group {
        int index;
        std::wstring name;
        std::wstring description;
        std::vector<std::shared_ptr<Item>> items;
    };

    PropertiesData();

    // Replaces any group stored under the index.
    void AddGroup(int index, const std::wstring& name, const std::wstring& description);
    // Nothing when the group does not exist or the reading index is taken.
    void AddItem(const std::wstring& name, int group, int index, const std::wstring& description,
                 const std::wstring& format);

    const std::map<int, std::shared_ptr<Group>>& Groups() const { return groups_; }
    const std::map<int, std::shared_ptr<Item>>& Items() const { return items_; }
    // The reading with that index, or null.
    Item* Find(int index) const;

    void UpdateGps(float latitude, float longitude, float altitude, float speed, float course, std::uint8_t hour,
                   std::uint8_t minute, std::uint8_t second, std::uint8_t satellites, bool fix);
    void UpdateImuMeasurements(float ax, float ay, float az, float p, float q, float r);
    void UpdatePneumatics(float altitude, float speed, float vario, float pressure);
    void UpdatePower(float voltage, float current, float energy, float rcHealth, float inputVoltage, std::uint16_t rpm1,
                     std::uint16_t rpm2);
    void UpdateTemperatures(const std::array<float, 5>& temperatures);
    void UpdateServoInputs(const std::array<std::int16_t, 8>& pulses);
    void UpdateMagnetometer(float x, float y, float z, float course);
    void UpdateImuOutputs(const std::array<float, 9>& attitude);
    void UpdatePidTilt(float p, float i, float d, float output, float setpoint, float tune1, float tune2);
    void UpdatePneumaticsNoise(float altitude, float vario, float speed);

private:
    void SetFloats(int first, std::initializer_list<float> values);

    std::map<int, std::shared_ptr<Group>> groups_;
    std::map<int, std::shared_ptr<Item>> items_;
};

} // namespace readings
