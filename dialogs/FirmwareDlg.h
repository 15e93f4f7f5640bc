#pragma once

#include "platform/framework/Dialog.h"

#include <atomic>
#include <thread>

class ModemData;
class Protocol;

// "Firmware update": checks a ".qbf" upgrade file, then a worker thread erases the
// autopilot's flash and programs the checked blocks one by one through the bootloader; also starts
// the user program or the bootloader, and dumps the flash into a file the user names.
//
// Threads: the upload worker is started only after every control that could send is
// disabled; it reports through queued signals, polls a cancel flag and is joined when the
// dialog closes (any way) and when it ends. A Start while one runs is ignored.
class CFirmwareDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 338;
    static constexpr int UpdateButton = 1287;
    static constexpr int Log = 1288;
    static constexpr int Progress = 1289;
    static constexpr int RunUserCodeButton = 1290;
    static constexpr int RunBootloaderButton = 1291;
    static constexpr int ReadFlashButton = 1297;

    CFirmwareDlg(ModemData& modem, Protocol& protocol, QWidget* parent = nullptr);
    ~CFirmwareDlg() override;

    bool UploadRunning() const { return worker.joinable(); }

signals:
    void logLine(const QString& text);
    void progressChanged(int position);
    void uploadEnded(bool succeeded);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void OnUpdate();
    void OnReadFlash();
    void OnUploadEnded();
    void AppendLog(const QString& text);
    void EnableSenders(bool enable);
    void JoinWorker();

    ModemData& modem;
    Protocol& protocol;
    std::thread worker;
    std::atomic<bool> cancel{false};
};
