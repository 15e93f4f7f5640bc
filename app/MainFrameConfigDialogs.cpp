/*
 * Binds the nine Configuration-menu dialogs that share one constructor shape: ModemData, Protocol
 * and parent. Because of that shape, a single RunModal template serves them all. Each handler
 * blocks until its dialog closes, and the dialog's result is not used.
 */
#include "app/MainFrame.h"

#include "app/QBRGSApp.h"
#include "dialogs/AltitudeDlg.h"
#include "dialogs/AnalogDlg.h"
#include "dialogs/IMUDlg.h"
#include "dialogs/MagnCalibDlg.h"
#include "dialogs/MixerDlg.h"
#include "dialogs/PIDDlg.h"
#include "dialogs/RC_CalibDlg.h"
#include "dialogs/TempCalDlg.h"
#include "dialogs/TelemetryDlg.h"
#include "document/Resource.h"

namespace {

// Constructs the dialog over the application's link, runs it modally and destroys it.
template <class Dlg> void RunModal(CQBRGSApp& app, QWidget* parent)
{
    // Any Dlg used here must be constructible from (ModemData&, Protocol&, QWidget*); a dialog
    // needing other parts of the application is bound in RegisterLinkToolCommands instead.
    Dlg dialog(app.modemData, app.protocol, parent);
    dialog.DoModal();
}

} // namespace

void CMainFrame::RegisterConfigDialogCommands()
{
    using namespace commandid;
    OnCommand(PidDialog, [this] { RunModal<CPIDDlg>(app, this); });
    OnCommand(TelemetryDialog, [this] { RunModal<CTelemetryDlg>(app, this); });
    OnCommand(ImuDialog, [this] { RunModal<CIMUDlg>(app, this); });
    OnCommand(AltitudeDialog, [this] { RunModal<CAltitudeDlg>(app, this); });
    OnCommand(MixerDialog, [this] { RunModal<CMixerDlg>(app, this); });
    OnCommand(MagnetometerDialog, [this] { RunModal<CMagnCalibDlg>(app, this); });
    OnCommand(RcCalibrationDialog, [this] { RunModal<CRC_CalibDlg>(app, this); });
    OnCommand(AnalogDialog, [this] { RunModal<CAnalogDlg>(app, this); });
    OnCommand(TemperatureDialog, [this] { RunModal<CTempCalDlg>(app, this); });
}
