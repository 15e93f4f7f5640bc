#pragma once

#include "platform/framework/Dialog.h"

#include <QString>

#include <cstdint>

class ModemData;

// "Firmware slot time": how long each of the firmware's 20 time slots, its main loop and its
// idle loop took, now and at most (command 33). The autopilot's telemetry is off while the
// dialog is open.
class CTimeSlotDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 335;
    static constexpr int List = 1214;
    static constexpr int LoadCurrent = 1215;
    static constexpr int LoadMax = 1216;
    static constexpr int ResetMax = 1217;
    // Our own: "Err = n" after a failed read (the cells keep what they showed).
    static constexpr int Status = 1218;
    static constexpr int Rows = 22;

    explicit CTimeSlotDlg(ModemData& modem, QWidget* parent = nullptr);

    // "%.1f%%" of a row's time: 200 us is a full slot, 5700 us a full loop.
    static QString LoadText(int row, std::uint16_t microseconds);

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void Load(std::uint8_t selector, int column);

    ModemData& modem;
};
