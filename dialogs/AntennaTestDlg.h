#pragma once

#include "platform/framework/Dialog.h"

#include <cstdint>

class ModemData;
class Protocol;

// "Test anteny kierunkowej": places a simulated aircraft with three sliders, sends its
// altitude (command 15) and position (command 11) and shows the pan, tilt, distance and base
// position the antenna side answers.
class CAntennaTestDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 317;
    static constexpr int Send = 1003;
    static constexpr int FirstSlider = 1116, SecondSlider = 1117, AltitudeSlider = 1118;
    static constexpr int FirstLabel = 1119, SecondLabel = 1120, AltitudeLabel = 1121;
    static constexpr int AnswerLabel = 1122, GpsLabel = 1123, BaseLabel = 1124;
    static constexpr int ReplyLength = 20;

    CAntennaTestDlg(Protocol& protocol, QWidget* parent = nullptr);

    // The slider formulas; the step is the single-precision 0.0001 the autopilot side uses.
    static float FirstCoordinate(int position);
    static float SecondCoordinate(int position);
    static float Altitude(int position);
    // IEEE 754 binary16 of value, rounded to nearest even (the altitudes here are exact).
    static std::uint16_t ToBinary16(float value);

protected:
    bool OnInitDialog() override;

private:
    void UpdateLabels();
    void OnSend();

    Protocol& protocol;
};
