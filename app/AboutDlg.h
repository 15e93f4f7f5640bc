#pragma once

#include "platform/framework/Dialog.h"

class ModemData;

// The about box (dialog 100): the program's version and the autopilot's firmware version,
// asked for when the box is built (with no autopilot answering, after the exchange's
// time-outs).
class CAboutDlg : public platform::Dialog {
    Q_OBJECT
public:
    CAboutDlg(QWidget* parent, ModemData& modemData);
    ~CAboutDlg() override;

    const QString& VersionText() const { return versionText; }
    const QString& FirmwareText() const { return firmwareText; }

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    QString versionText;
    QString firmwareText;
};
