/*
 * Drives the application's life cycle. The constructor wires the link chain (port, protocol, modem
 * data) and the About and JKV-import commands. InitInstance logs start-up, loads settings, probes
 * OpenGL, registers the document templates, builds and shows the main frame, and hands the
 * arguments to the document manager; ExitInstance closes the documents and saves settings after
 * the event loop. Teardown keeps a fixed order: documents close while the frame still exists, the
 * frame goes before the templates and the manager, and ReleaseGdalEventsLog runs last.
 */
#include "app/QBRGSApp.h"

#include "app/AboutDlg.h"
#include "app/ChildFrame.h"
#include "app/ImportJkvLog.h"
#include "app/MainFrame.h"
#include "app/ShellRegistration.h"
#include "core/DebugStream.h"
#include "core/StringConv.h"
#include "document/QBRGSDoc.h"
#include "document/Resource.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/ui/UiServices.h"
#include "view2d/CView2D.h"
#include "view2d/TransformCache.h"
#include "view3d/View3D.h"
#include "view3d/geo/InitializeGdal.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <cwchar>
#include <exception>

CQBRGSApp::CQBRGSApp()
    : protocol(serialPort)
    , modemData(protocol)
    , fftCache(std::make_unique<fftw3::TransformCache>(settings))
    , docManager(std::make_unique<platform::DocManager>())
{
    // The handlers capture this, so they are valid only while the application object lives.
    OnCommand(commandid::AppAbout, [this] { OnAppAbout(); });
    OnCommand(commandid::ImportJkv, [this] { OnImportJkvLog(); });
}

CQBRGSApp::~CQBRGSApp()
{
    // The frame stops the link and the documents need the frame to go offline, so both
    // go before the services they use.
    if (mainFrame)
        docManager->CloseAllDocuments();
    // template3D is owned here, while the 2D template belongs to the manager and goes with
    // docManager.
    mainFrame.reset();
    template3D.reset();
    docManager.reset();
    ReleaseGdalEventsLog(eventsLog);
}

std::wstring CQBRGSApp::DateText(std::time_t now)
{
    std::tm local{};
    // When the time cannot be converted to local time, the caller gets an empty string.
    if (!localtime_r(&now, &local))
        return {};
    wchar_t text[128];
    // wcsftime returns 0 when the text and its terminator do not fit in 128 characters; dd:mm:yyyy
    // needs 10.
    if (std::wcsftime(text, 128, L"%d:%m:%Y", &local) == 0)
        return {};
    return text;
}

bool CQBRGSApp::ProbeOpenGL()
{
    QSurfaceFormat format;
    // A driver may still create a context of another version, so the version is checked again
    // after makeCurrent.
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    // A context that cannot be made current on an offscreen surface counts as unavailable, so the
    // 3D template is never made.
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    // Compares as a (major, minor) pair: 4.1 passes and 3.2 fails.
    const bool enough = context.format().version() >= qMakePair(3, 3);
    context.doneCurrent();
    return enough;
}

bool CQBRGSApp::InitInstance(const QStringList& arguments)
{
    Q_INIT_RESOURCE(app);
    eventsLog.AddInfo(eventsSource, L"Starting application, build/ver Release " + StringToWString(version) +
                                        L", the date is " + DateText(std::time(nullptr)));

    // The framework keeps its recent files and window layout under the company key.
    QCoreApplication::setOrganizationName("Vormhold");
    QCoreApplication::setApplicationName("QBR-GS");

    try {
        // A failed load is logged, and start-up continues with whatever settings holds.
        LoadSettingsFromRegistry(settings);
    } catch (const std::exception&) {
        eventsLog.AddError(eventsSource, L"Loading settings from registry failed, assuming default settings");
    }

    // Without OpenGL the program still serves the link and the 2D views, so it starts
    // without the 3D windows instead of ending.
    openGLAvailable = ProbeOpenGL();
    if (openGLAvailable) {
        eventsLog.AddInfo(eventsSource, L"DirectX started");
    } else {
        eventsLog.AddInfo(eventsSource, L"DirectX starting failed");
        platform::uiServices().messageBox("OpenGL 3.3 is not available on this computer.\n"
                                          "QBR-GS starts without the 3D views.",
                                          "QBR-GS", platform::BoxButtons::Ok, platform::BoxIcon::Warning);
    }

    InitializeGdal(eventsLog, ProgramFolder());
    eventsLog.AddInfo(eventsSource, L"GDAL started");

    RegisterTemplates();

    // If LoadFrame fails, the frame is dropped, so ExitInstance and the destructor both skip
    // CloseAllDocuments.
    mainFrame = std::make_unique<CMainFrame>(*this, *docManager);
    mainFrame->SetApplicationTarget(this);
    if (!mainFrame->LoadFrame()) {
        mainFrame.reset();
        return false;
    }

    RegisterShellFileTypes(QCoreApplication::applicationFilePath());

    // Shown before the documents open: an MDI child made while the area is hidden does
    // not become the active one when the window is activated.
    mainFrame->show();
    // Its result becomes InitInstance's; false makes main skip the event loop, though ExitInstance
    // still runs.
    return docManager->ProcessShellCommand(arguments);
}

void CQBRGSApp::RegisterTemplates()
{
    template2D = docManager->AddDocTemplate(
        platform::DocTemplate::Create<CQBRGSDoc, CChildFrame, view2d::CView2D>(*docManager, documentTemplateString));
    // The 3D template is created without AddDocTemplate, so template3D stays its only owner.
    if (openGLAvailable)
        template3D =
            platform::DocTemplate::Create<CQBRGSDoc, CChildFrame, view3d::View3D>(*docManager, documentTemplateString);
}

int CQBRGSApp::ExitInstance()
{
    // Documents close only when a frame was built; resetting mainFrame afterwards makes the
    // destructor's close a no-op.
    if (mainFrame)
        docManager->CloseAllDocuments();
    mainFrame.reset();
    try {
        SaveSettingsToRegistry(settings);
    } catch (const std::exception&) {
        DebugStream() << "Saving settings to registry failed";
    }
    // Reset after the settings are saved and before the destructor releases the manager.
    template3D.reset();
    return 0;
}

void CQBRGSApp::OnAppAbout()
{
    // The dialog is modal, so it returns only once the user closes it.
    CAboutDlg dialog(mainFrame.get(), modemData);
    dialog.DoModal();
}

void CQBRGSApp::OnImportJkvLog()
{
    importer::ImportJkvLog(*this);
}
