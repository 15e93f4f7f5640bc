#pragma once

#include "dialogs/ModemTestBuffer.h"
#include "dialogs/RawPort.h"
#include "platform/framework/Dialog.h"

#include <QTimer>

#include <atomic>
#include <thread>

class Protocol;
class RS232;

// "Modem test": a timer sends a test frame (bytes 0, 1, 2, ...) of a chosen size at a chosen
// period straight to the COM port, a receiver thread collects every byte that comes back,
// and both are shown one letter per byte with their counts.
//
// Threads: the receiver runs from Start to Stop or closing; it only appends to the shared
// buffer (which locks) and polls the stop flag; the timer tick shows the buffer. A Start
// while a test runs is ignored. The port's bytes reach the test alone (RawPort).
class CModemTestDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 315;
    static constexpr int OutgoingText = 1098;
    static constexpr int StartButton = 1099;
    static constexpr int StopButton = 1100;
    static constexpr int IncomingText = 1101;
    static constexpr int SizeSlider = 1103;
    static constexpr int PeriodSlider = 1104;
    static constexpr int SizeLabel = 1105;
    static constexpr int PeriodLabel = 1106;
    static constexpr int OutgoingLabel = 1107;
    static constexpr int IncomingLabel = 1108;
    static constexpr int SpeedLabel = 1109;
    static constexpr int ClearButton = 1049;

    CModemTestDlg(Protocol& protocol, RS232& port, QWidget* parent = nullptr);
    ~CModemTestDlg() override;

    bool Running() const { return receiver.joinable(); }
    // One timer tick (the timer calls it; tests too).
    void OnTick();

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void OnStart();
    void OnStop();
    void UpdateSettings();
    void Show();
    void ReceiveLoop();

    RawPort raw;
    ModemTestBuffer buffer;
    QTimer timer;
    std::thread receiver;
    std::atomic<bool> stopped{true};
    int frameSize = 50;
    int periodMs = 500;
};
