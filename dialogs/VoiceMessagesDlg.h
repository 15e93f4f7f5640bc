#pragma once

#include "platform/framework/Dialog.h"

class ModemData;
class Protocol;

// "Voice Messages": uploads a 16 kHz mono WAV file into the autopilot's voice memory as 8-bit
// samples or packed to 10 bits, sets the playback rate and makes the autopilot speak; a few
// buffer and page test buttons. The autopilot's telemetry is off while the dialog is open.
class CVoiceMessagesDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 330;
    static constexpr int ReadBuffer = 1204;
    static constexpr int WriteBuffer = 1205;
    static constexpr int WritePage = 1206;
    static constexpr int ReadPage = 1207;
    static constexpr int RateSlider = 1208;
    static constexpr int RateLabel = 1209;
    static constexpr int Write8 = 1210;
    static constexpr int Pronounce = 1211;
    static constexpr int Write10 = 1212;
    // Our own: where the result of the last upload is shown.
    static constexpr int ResultLabel = 1213;

    CVoiceMessagesDlg(ModemData& modem, Protocol& protocol, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void UploadFile(int bits);
    void SendRate(int position);

    ModemData& modem;
    Protocol& protocol;
};
