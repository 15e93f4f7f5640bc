/*
 * Binds the remaining dialog commands. Each builds its dialog from the parts of the application it
 * needs (the protocol, the serial port, ModemData or the settings), runs it modally and drops it
 * on return. Two handlers do more around the dialog. The COM port setup stops the link before the
 * dialog and reopens it after. The FFT configuration shows the transform cache's current usage
 * and, on OK, applies the new limits to the cache.
 */
#include "app/MainFrame.h"

#include "app/QBRGSApp.h"
#include "dialogs/AerocommDlg.h"
#include "dialogs/AntennaTestDlg.h"
#include "dialogs/ComPortSetupDlg.h"
#include "dialogs/FFTConfigDlg.h"
#include "dialogs/FirmwareDlg.h"
#include "dialogs/LoggerConfigDlg.h"
#include "dialogs/Mod_idDlg.h"
#include "dialogs/ModemTestDlg.h"
#include "dialogs/PropertiesPanelConfigDlg.h"
#include "dialogs/TimeSlotDlg.h"
#include "dialogs/VoiceMessagesDlg.h"
#include "document/Resource.h"
#include "view2d/TransformCache.h"

void CMainFrame::RegisterLinkToolCommands()
{
    using namespace commandid;
    OnCommand(AerocommDialog, [this] {
        CAerocommDlg dialog(app.protocol, app.serialPort, this);
        dialog.DoModal();
    });
    OnCommand(AntennaTestDialog, [this] {
        CAntennaTestDlg dialog(app.protocol, this);
        dialog.DoModal();
    });
    OnCommand(ModulesDialog, [this] {
        CMod_idDlg dialog(app.modemData, this);
        dialog.DoModal();
    });
    OnCommand(TimeSlotsDialog, [this] {
        CTimeSlotDlg dialog(app.modemData, this);
        dialog.DoModal();
    });
    OnCommand(ModemTestDialog, [this] {
        CModemTestDlg dialog(app.protocol, app.serialPort, this);
        dialog.DoModal();
    });
    OnCommand(ComPortDialog, [this] {
        // The probe must find the port free, and the link reopens on whatever was chosen.
        StopModem();
        CComPortSetupDlg dialog(app.settings, this);
        dialog.DoModal();
        // OpenModem runs even after Cancel, so the link restarts on the saved or unchanged
        // settings; a failed start leaves it stopped.
        OpenModem();
    });
    OnCommand(FftConfigDialog, [this] {
        fftw3::TransformCache& cache = *app.fftCache;
        CFFTConfigDlg dialog(app.settings, this);
        // The cache's byte and entry counts are widened to uint64 for the dialog's display.
        dialog.SetCacheUsage(static_cast<std::uint64_t>(cache.bytes()), static_cast<std::uint64_t>(cache.count()));
        if (dialog.DoModal() == platform::Dialog::IdOk) {
            // The new limits apply at once: excess transforms go now, not at the next spectrum.
            cache.ResetLimits();
            cache.Trim();
        }
    });
    OnCommand(FirmwareDialog, [this] {
        CFirmwareDlg dialog(app.modemData, app.protocol, this);
        dialog.DoModal();
    });
    // The logger dialog is run through its static Run, with ModemData only.
    OnCommand(LoggerDialog, [this] { CLoggerConfigDlg::Run(app.modemData, this); });
    OnCommand(VoiceMessagesDialog, [this] {
        CVoiceMessagesDlg dialog(app.modemData, app.protocol, this);
        dialog.DoModal();
    });
    OnCommand(PropertiesPanelDialog, [this] {
        CPropertiesPanelConfigDlg dialog(app.settings, this);
        dialog.DoModal();
    });
}
