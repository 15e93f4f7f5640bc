#pragma once

#include "link/ModemData.h"
#include "platform/clock/Clock.h"
#include "platform/framework/MdiFrame.h"

#include <QString>

#include <boost/signals2/connection.hpp>

#include <atomic>
#include <cstdint>
#include <set>

class CQBRGSApp;
class CQBRGSDoc;
class QDockWidget;
namespace platform {
class PortWatcher;
}

// The main window: menus 128 (no document) and 130 (a document), the toolbar, the status
// bar (pane 1 the link state, pane 2 the GPS state), the "Properties" and "Readings"
// panes. It owns the link's life cycle (opened when the frame is created, toggled by
// command 32771, opened on a port arrival, stopped on a removal, when the port hangs up and
// at destruction) and turns queued telemetry into decoded values, online records and pane
// refreshes.
//
// Threads: only PostFrameNotification and the link-lost callback run on the reader thread;
// they only queue a call of OnTelemetryFrames or OnLinkLost on the user-interface thread,
// where everything else runs.
class CMainFrame : public platform::MdiFrame {
    Q_OBJECT
public:
    static constexpr int linkPane = 1;
    static constexpr int gpsPane = 2;

    CMainFrame(CQBRGSApp& app, platform::DocManager& docManager,
               const platform::Clock& clock = platform::SteadyClock::Instance());
    ~CMainFrame() override;

    // Starts the link on "ModemComPort" (4) and "ModemBaudRate" (115200); on success pane 1
    // reads "Nasłuchuje COM<port> <baud>" and the frame callback is registered. A failed
    // start changes nothing.
    void OpenModem();
    // Clears the callbacks, then stops the link; the status bar keeps its text.
    void StopModem();
    void OnToggleConnection();
    // The reader found the port hung up: the link stops and pane 1 reads "Rozłączony"; the
    // port watcher opens it again when the COM name leads to a device again. A report that a
    // later start has overtaken changes nothing.
    void OnLinkLost();

    // The reader thread's callback.
    void PostFrameNotification();
    // Takes every queued telemetry frame: pane 1 "Ramka <seq>", each frame decoded and
    // appended to the online document, panes refreshed at most
    // "PropertiesPanelConfig_RefreshPeriod" times a second.
    void OnTelemetryFrames();

    // Online mode (command 32875).
    void OnToggleOnline();
    void OnUpdateToggleOnline(platform::CommandUi& ui);
    // A closing document stops being the online one (from its closing signal).
    void ForgetOnlineDocument(CQBRGSDoc* document);
    CQBRGSDoc* OnlineDocument() const { return onlineDocument; }

    // Port arrival and removal come from this watcher (tests call its signals' slots).
    platform::PortWatcher& PortWatcher() const { return *portWatcher; }

    QDockWidget* PropertiesPane() const { return propertiesPane; }
    QDockWidget* ReadingsPane() const { return readingsPane; }

    // The direct commands of the Configuration, Test and Window menus and the toolbar.
    void OnReadGps();
    void OnReadSdCardStatus();
    void OnDriveTest();
    void OnTelemetryOff();
    void OnPneumaticCalibration();
    void OnSyncRtc();
    void OnClearEnergyCounter();
    void OnSaveFram();
    void OnSaveSettingsXml();
    void OnLoadSettingsXml();
    void OnNew3DView();
    // The Configuration menu's FRAM dialogs (MainFrameConfigDialogs.cpp).
    void RegisterConfigDialogCommands();

signals:
    // One pane refresh of the data of telemetry frame type; the panes follow it. Emitted
    // for each type seen since the last refresh, in ascending order.
    void frameTypeRefresh(int type);
    // A successful GPS read (toolbar 32772) for the GPS groups of the panes.
    void gpsRead(const ModemData::GpsReading& gps);

protected:
    int OnCreate() override;

private:
    void CreateMenus();
    void CreateToolBar();
    void CreateDockingWindows();
    // The menu handlers of the link tools and local settings dialogs (MainFrameLinkTools.cpp).
    void RegisterLinkToolCommands();
    void RefreshPanes();
    // The settings XML export (save) or import, with its file dialog.
    void RunSettingsXml(bool save);

    CQBRGSApp& app;
    const platform::Clock& clock;
    QDockWidget* propertiesPane = nullptr;
    QDockWidget* readingsPane = nullptr;
    platform::PortWatcher* portWatcher = nullptr;
    CQBRGSDoc* onlineDocument = nullptr;
    boost::signals2::scoped_connection onlineClosing;
    std::atomic<bool> notificationPending{false};
    std::int64_t lastRefreshTime = 0;
    std::set<int> seenFrameTypes;
};
