#pragma once

#include "config/SettingsTree.h"
#include "core/EventsLog.h"
#include "core/PrecisionTimer.h"
#include "document/AppServices.h"
#include "document/ObservableValue.h"
#include "link/ModemData.h"
#include "link/Protocol.h"
#include "link/RS232.h"
#include "panes/PropertiesData.h"
#include "platform/framework/Command.h"

#include <QStringList>

#include <ctime>
#include <memory>
#include <string>

class CMainFrame;
namespace fftw3 {
class TransformCache;
}
namespace platform {
class DocManager;
class DocTemplate;
class View;
}

// The one application object: it owns the long-lived services (the document, the views and
// the panes reach theirs through appServices()), runs start-up and shutdown, and handles the
// application-wide commands (About, New, Open, Print Setup).
//
// Built in main() after the QApplication (and by tests, one at a time); members are built
// in the order below and destroyed in reverse, so the link is gone before the port, and
// the port before the settings.
class CQBRGSApp : public platform::CommandTarget {
public:
    static constexpr const char* version = "1.0.498";
    static constexpr const wchar_t* eventsSource = L"Application";
    // The document template string (string 130).
    static constexpr const char* documentTemplateString =
        "\nQBRGS\nQBR-GS\nQBR-GS Files (*.log)\n.log\nQBRGS.Document\nQBR-GS.Document";

    CQBRGSApp();
    ~CQBRGSApp() override;
    CQBRGSApp(const CQBRGSApp&) = delete;
    CQBRGSApp& operator=(const CQBRGSApp&) = delete;

    // Start-up: events-log entry, settings, OpenGL check, document templates, main frame
    // (which opens the link), the files named in arguments (a new empty document when
    // none), main window shown. False ends the program.
    bool InitInstance(const QStringList& arguments);
    // After the event loop: the settings go back to the registry; the 3D template goes.
    int ExitInstance();

    // "%d:%m:%Y" of now in local time; empty when the conversion fails.
    static std::wstring DateText(std::time_t now);

    CMainFrame* MainFrame() const { return mainFrame.get(); }
    platform::DocManager& DocManager() const { return *docManager; }
    platform::DocTemplate* Template2D() const { return template2D; }
    // Null when OpenGL 3.3 is not available: the program then runs without 3D windows.
    platform::DocTemplate* Template3D() const { return template3D.get(); }
    bool OpenGLAvailable() const { return openGLAvailable; }

    void OnAppAbout();
    void OnImportJkvLog();

    // Whether an OpenGL 3.3 core context can be made here.
    static bool ProbeOpenGL();

private:
    void RegisterTemplates();

    std::unique_ptr<platform::DocTemplate> template3D;
    bool openGLAvailable = false;

public:
    SettingsTree settings;
    RS232 serialPort;
    Protocol protocol;
    ModemData modemData;
    PrecisionTimer timer;
    EventsLog eventsLog;
    std::unique_ptr<fftw3::TransformCache> fftCache;
    ObservableValue<platform::View*> activeView;
    readings::PropertiesData readings;

private:
    AppServices services{eventsLog, *fftCache, activeView};
    std::unique_ptr<platform::DocManager> docManager;
    platform::DocTemplate* template2D = nullptr;  // owned by the document manager
    std::unique_ptr<CMainFrame> mainFrame;
};
