/*
 * Qt widget hosting the 3D view of a record set's flight: it owns the GL device and canvas, a tree
 * of display components (grid, path, colour scale, the two sliders, aircraft, terrain) and the
 * camera. Qt mouse events become key flags and pixel positions handed to the Dispatch methods, and
 * the view's own handlers drive the camera. Each paint sets the camera, places the aircraft at the
 * slider's fraction within the range slider's span, renders the 3D tree, then switches to a pixel
 * projection for the overlay tree. Context-menu commands change the colour, smoothing, pitch or
 * altitude variable and rebuild the scene, or load terrain from a colour map and a matching height
 * map.
 */
#include "view3d/View3D.h"

#include "core/RecordSet.h"
#include "core/StringConv.h"
#include "document/AppServices.h"
#include "document/QBRGSDoc.h"
#include "platform/framework/Command.h"
#include "platform/render/GlCanvas.h"
#include "platform/render/GlDevice.h"
#include "platform/render/Shapes.h"
#include "platform/ui/UiServices.h"
#include "view3d/geo/DataSet.h"
#include "view3d/geo/InitializeGdal.h"

#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>

namespace view3d {

using namespace platform::render;

namespace {

Vec3f ToFloat(const Vector3& v) { return {float(v.x), float(v.y), float(v.z)}; }

// Only Shift and Control are passed on; other modifiers are dropped.
unsigned KeyFlags(Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= keyShift;
    if (modifiers & Qt::ControlModifier)
        flags |= keyControl;
    return flags;
}

std::string LowerExtension(const std::filesystem::path& path)
{
    // Lower-cased so ".TIF" and ".tif" compare equal.
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

struct Box {
    double minLon, maxLon, minLat, maxLat;
};

// Bounds from only two opposite corners, pixel (0, 0) and (width, height), ordered with min and
// max since either corner may hold the larger value.
Box GeographicBox(const gdal::DataSet& raster)
{
    const auto a = raster.PixelToGeo(0, 0);
    const auto b = raster.PixelToGeo(raster.Width(), raster.Height());
    const auto [lon0, lat0] = raster.ToWGS84().Transform(a.first, a.second);
    const auto [lon1, lat1] = raster.ToWGS84().Transform(b.first, b.second);
    return {std::min(lon0, lon1), std::max(lon0, lon1), std::min(lat0, lat1), std::max(lat0, lat1)};
}

} // namespace

View3D::View3D(QWidget* parentWidget)
    : platform::View(parentWidget)
    , glDevice(std::make_shared<GlDevice>())
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The canvas paints by calling back into Paint and covers the whole widget.
    canvas = new GlCanvas(glDevice, [this] { Paint(); }, this);
    canvas->setGeometry(rect());

    root = this;
    // The view is root and dispatcher of its component tree, so the sliders' capture requests come
    // back to SetCapture here.
    SetDispatcher(this);
    AddChild(&grid);
    AddChild(&path);
    AddChild(&colorScale);
    AddChild(&slider);
    AddChild(&rangeSlider);
    AddChild(&aeroplane);
    AddChild(&terrain);

    // The target marker's colours are all solid red.
    markerMaterial.diffuse = markerMaterial.ambient = markerMaterial.emissive = {1.0f, 0.0f, 0.0f, 1.0f};
    // The device needs no context to exist, so even a paint before the initial update
    // clears the window to white.
    SetDevice(glDevice);
    RegisterCommands();
}

View3D::~View3D()
{
    ReportDestruction(this);
}

const logger::RecordSet* View3D::RecordSet() const
{
    // Null until OnInitialUpdate has taken the document's pack.
    return pack ? pack->recordSet.get() : nullptr;
}

bool View3D::DeviceReady() const
{
    return canvas->DeviceReady();
}

QImage View3D::GrabFrame()
{
    return canvas->grabFramebuffer();
}

int View3D::VariableIndex(const char* name) const
{
    const logger::RecordSet* set = RecordSet();
    // -1 when there is no record set or no variable of that name.
    return set ? set->GetVariableIndex(name) : -1;
}

void View3D::OnInitialUpdate()
{
    platform::View::OnInitialUpdate();
    // Without a pack the view stays uninitialised, so RebuildScene and LayoutComponents do
    // nothing.
    if (auto* document = dynamic_cast<CQBRGSDoc*>(GetDocument()))
        pack = document->pack();
    if (!pack)
        return;
    terrain.eventsLog = &appServices().eventsLog;
    // Variables are chosen before RebuildScene hands them to the path, and initialised is set
    // first because RebuildScene returns early without it.
    SelectDefaultVariables();
    initialised = true;
    RebuildScene();
    LayoutComponents(width(), height());
}

void View3D::SelectDefaultVariables()
{
    altitudeVariable = -1;
    // The first name the record set has wins, for altitude and for colour alike; -1 stays when
    // none exists.
    for (const char* name : {"Alti", "GAlti"})
        if ((altitudeVariable = VariableIndex(name)) != -1)
            break;
    colorVariable = -1;
    for (const char* name : {"GSped", "Speed", "GAlti", "Alti", "Vario", "Acel.Len"})
        if ((colorVariable = VariableIndex(name)) != -1)
            break;
}

void View3D::RebuildScene()
{
    if (!initialised)
        return;
    grid.Reset();
    grid.halfExtent = 600;
    grid.offset = {};
    // Grid levels: a dark line every 200 and a lighter one every 50.
    grid.levels = {{200, 0xFF101010}, {50, 0xFF606060}};
    grid.Build();
    path.Attach(RecordSet(), geoReference, colorVariable, pitchMode, altitudeVariable, lowerFraction, upperFraction);
    colorScale.recordSet = RecordSet();
    colorScale.colorVariable = colorVariable;
    colorScale.lowerFraction = lowerFraction;
    colorScale.upperFraction = upperFraction;
    // Colour scale objects are rebuilt so they show the new variable and quantiles.
    colorScale.ReleaseDeviceObjects();
    colorScale.CreateDeviceObjects();
    slider.CreateDeviceObjects();
    rangeSlider.CreateDeviceObjects();
    aeroplane.LoadMesh();
    // Sphere of radius 10 marking the camera target.
    marker = MakeSphere(10.0f, 10, 10);
}

void View3D::LayoutComponents(int w, int h)
{
    if (!initialised)
        return;
    grid.SetRect(0, 0, w, h);
    path.SetRect(0, 0, w, h);
    // Colour scale 40 pixels wide, 80 pixels from the right edge, from y 20 to 180.
    colorScale.SetRect(w - 80, 20, w - 40, 180);
    // Both slider tracks run from x 20 to 130 pixels short of the right edge, 16 pixels high: at
    // width 800 they span 20..670, at y 10..26 and 38..54.
    slider.SetRect(20, 10, w - 130, 26);
    rangeSlider.SetRect(20, 38, w - 130, 54);
    // Grid and path are rebuilt after their rectangles change.
    grid.Build();
    path.Build();
    colorScale.ReleaseDeviceObjects();
    colorScale.CreateDeviceObjects();
}

void View3D::OnUpdate(platform::View*, long hint)
{
    // Going online or offline needs no repaint of this view.
    if (hint == CQBRGSDoc::HintWentOnline || hint == CQBRGSDoc::HintWentOffline)
        return;
    Invalidate();
}

void View3D::OnActivateView(bool activate, platform::View* activated, platform::View* deactivated)
{
    platform::View::OnActivateView(activate, activated, deactivated);
    if (activate)
        ReportActivation(this);
}

void View3D::Invalidate()
{
    // The flag is cleared when Paint runs; update only schedules the paint.
    repaintRequested = true;
    canvas->update();
}

void View3D::SetCapture()
{
    capturing = true;
    // The capture flag is set even while hidden; the Qt grab happens only when visible.
    if (isVisible())
        grabMouse();
}

void View3D::ReleaseCapture()
{
    capturing = false;
    // Releases only a grab this widget holds, so another widget's grab stays.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

const Vector3* View3D::AircraftIfLooking() const
{
    // The camera gets the aircraft position only while look-at is on, null otherwise.
    return lookAtAeroplane ? &aeroplane.Position() : nullptr;
}

bool View3D::LButtonDown(unsigned flags, int x, int y)
{
    // The camera drag holds the mouse until LButtonUp releases it.
    SetCapture();
    camera.LeftDown(flags, x, y, AircraftIfLooking());
    return true;
}

bool View3D::LButtonUp(unsigned, int, int)
{
    ReleaseCapture();
    camera.LeftUp();
    return true;
}

bool View3D::RButtonDown(unsigned flags, int x, int y)
{
    camera.RightDown(flags, x, y);
    return true;
}

bool View3D::RButtonUp(unsigned, int, int)
{
    camera.RightUp();
    // The menu opens on right-button release, at camera.x0, camera.y0, and focus then returns to
    // the view.
    ShowContextMenu();
    setFocus();
    return true;
}

bool View3D::MouseMove(unsigned, int x, int y)
{
    if (camera.Move(x, y, AircraftIfLooking()))
        Invalidate();
    return true;
}

bool View3D::MouseWheel(unsigned, short delta, int, int)
{
    camera.Wheel(delta, AircraftIfLooking());
    Invalidate();
    return true;
}

bool View3D::CancelMode()
{
    camera.Cancel();
    return true;
}

void View3D::Render3D()
{
    if (!device || !marker)
        return;
    device->SetTexture(nullptr);
    device->SetAmbientSource(ColorSource::Material);
    device->SetLighting(true);
    device->SetMaterial(markerMaterial);
    device->SetWorld(Matrix::Translation(float(camera.target.x), float(camera.target.y), float(camera.target.z)));
    // Marker drawn at the camera target, three vertices per triangle.
    device->Draw(Primitive::TriangleList, *marker, 0, marker->VertexCount() / 3);
    // World reset so later components draw untransformed.
    device->SetWorld(Matrix::Identity());
}

void View3D::SetupCamera()
{
    // With look-at on, the view centres on the aircraft instead of camera.target.
    const Vector3& at = lookAtAeroplane ? aeroplane.Position() : camera.target;
    device->SetView(Matrix::LookAtLH(ToFloat(camera.eye), ToFloat(at), ToFloat(camera.up)));
    // 60 degree field of view, aspect from the widget, depth 1 to 1e6; Paint has already checked
    // the size is non-zero.
    device->SetProjection(Matrix::PerspectiveFovLH(float(std::numbers::pi / 3), float(width()) / float(height()),
                                                   1.0f, 1e6f));
    device->SetWorld(Matrix::Identity());
}

void View3D::SetupOverlayProjection()
{
    // Top 0 and bottom height so y grows downward, matching the Rect pixel coordinates of the
    // overlay.
    device->SetProjection(Matrix::OrthoOffCenterLH(0.0f, float(width()), float(height()), 0.0f, 0.0f, 1.0f));
    device->SetView(Matrix::Identity());
    device->SetWorld(Matrix::Identity());
}

void View3D::Paint()
{
    repaintRequested = false;
    // The flag is cleared before the early return, so an empty window keeps no pending repaint.
    if (width() < 1 || height() < 1 || !device)
        return;
    device->Clear(0xFFFFFFFF);
    device->SetAmbient(0xFFFFFFFF);
    SetupCamera();
    // The path draws only the range slider's span.
    path.SetShownRange(rangeSlider.LowerValue(), rangeSlider.UpperValue());
    Vector3 position, direction;
    const double lower = rangeSlider.LowerValue();
    const double upper = rangeSlider.UpperValue();
    // The aircraft sits at lower + (upper - lower) * slider: range 0.2..0.6 with slider 0.5 gives
    // 0.4 of the path. It is hidden when the path has no points.
    if (path.GetPositionAt(lower + (upper - lower) * slider.Value(), position, direction)) {
        aeroplane.visible = true;
        aeroplane.SetPose(direction, position);
    } else {
        aeroplane.visible = false;
    }
    RenderTree3D();
    // The 3D tree draws first with the camera, then the overlay in pixel projection on top.
    SetupOverlayProjection();
    RenderTree2D();
}

void View3D::resizeEvent(QResizeEvent* event)
{
    platform::View::resizeEvent(event);
    canvas->setGeometry(rect());
    // Layout needs the device and a non-empty size; the canvas follows the widget's size
    // regardless.
    if (device && width() > 0 && height() > 0)
        LayoutComponents(width(), height());
}

void View3D::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const unsigned flags = KeyFlags(event->modifiers());
    if (event->button() == Qt::LeftButton)
        DispatchLButtonDown(flags, p.x(), p.y());
    else if (event->button() == Qt::RightButton)
        DispatchRButtonDown(flags, p.x(), p.y());
}

void View3D::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const unsigned flags = KeyFlags(event->modifiers());
    if (event->button() == Qt::LeftButton)
        DispatchLButtonUp(flags, p.x(), p.y());
    else if (event->button() == Qt::RightButton)
        DispatchRButtonUp(flags, p.x(), p.y());
}

void View3D::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const unsigned flags = KeyFlags(event->modifiers());
    if (event->button() == Qt::LeftButton)
        DispatchLButtonDblClk(flags, p.x(), p.y());
    else if (event->button() == Qt::RightButton)
        DispatchRButtonDblClk(flags, p.x(), p.y());
}

void View3D::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    DispatchMouseMove(KeyFlags(event->modifiers()), p.x(), p.y());
}

void View3D::wheelEvent(QWheelEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Clamped to the short range the dispatcher takes; a zero vertical delta, as from a
    // horizontal-only scroll, is dropped; the event is accepted either way.
    const int delta = std::clamp(event->angleDelta().y(), -32768, 32767);
    if (delta != 0)
        DispatchMouseWheel(KeyFlags(event->modifiers()), short(delta), p.x(), p.y());
    event->accept();
}

void View3D::changeEvent(QEvent* event)
{
    // Losing the active window ends any drag, as cancel mode did.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        DispatchCancelMode();
    platform::View::changeEvent(event);
}

void View3D::ShowContextMenu()
{
    QMenu menu(this);
    QMenu* color = menu.addMenu(QStringLiteral("Path color"));
    // Each item is a command action whose enabled and checked state come from the OnUpdateCommand
    // handlers in RegisterCommands.
    auto add = [this](QMenu* to, int id, const char* text) { to->addAction(platform::NewCommandAction(id, text, to)); };
    add(color, command::ColorGpsSpeed, "Speed GPS");
    add(color, command::ColorSpeed, "Speed pneumatic");
    add(color, command::ColorGpsAltitude, "Altitude GPS");
    add(color, command::ColorAltitude, "Altitude pneumatic");
    add(color, command::ColorVario, "Variometer");
    add(color, command::ColorGFactor, "G-factor");
    add(color, command::ColorGpsCourse, "GPS course");
    QMenu* smooth = menu.addMenu(QStringLiteral("Path smoothness"));
    add(smooth, command::SmoothNone, "None");
    add(smooth, command::SmoothWeak, "Weak");
    add(smooth, command::SmoothMedium, "Medium");
    add(smooth, command::SmoothStrong, "Strong");
    QMenu* pitch = menu.addMenu(QStringLiteral("Path pitch"));
    add(pitch, command::PitchHorizontal, "Horizontal");
    add(pitch, command::PitchVertical, "Vertical");
    add(pitch, command::PitchAccelerometer, "Accelerometer");
    add(pitch, command::PitchGyroscope, "Gyroscope");
    QMenu* altitude = menu.addMenu(QStringLiteral("Path altitude source"));
    add(altitude, command::AltitudeGps, "GPS ALtitude");
    add(altitude, command::AltitudePneumatic, "Pneumatic altitude");
    add(altitude, command::AltitudeNone, "None");
    add(&menu, command::LookAtAeroplane, "Look at aeroplane");
    menu.addSeparator();
    add(&menu, command::LoadTerrain, "Load terrain ...");
    platform::ShowPopupMenu(menu, *this, mapToGlobal(QPoint(camera.x0, camera.y0)));
}

void View3D::RegisterCommands()
{
    // Every setting change rebuilds the scene with the new selection and repaints.
    auto rebuild = [this] {
        RebuildScene();
        Invalidate();
    };
    struct ColorItem {
        int id;
        const char* variable;
    };
    static constexpr ColorItem colors[] = {
        {command::ColorGpsSpeed, "GSped"}, {command::ColorSpeed, "Speed"},    {command::ColorGpsAltitude, "GAlti"},
        {command::ColorAltitude, "Alti"},  {command::ColorVario, "Vario"},    {command::ColorGFactor, "Acel.Len"},
        {command::ColorGpsCourse, "GCurs"}};
    for (const ColorItem& item : colors) {
        const char* name = item.variable;
        OnCommand(item.id, [this, name, rebuild] {
            // A variable the record set lacks gives -1; its menu item is disabled in that case.
            colorVariable = VariableIndex(name);
            rebuild();
        });
        OnUpdateCommand(item.id, [this, name](platform::CommandUi& ui) {
            const int index = VariableIndex(name);
            ui.Enable(index != -1);
            ui.SetCheck(index != -1 && index == colorVariable);
        });
    }
    // Smoothing commands are four consecutive ids from SmoothNone, each with the preset of the
    // same index.
    for (int k = 0; k < 4; ++k) {
        const double preset = smoothingPresets[k];
        OnCommand(command::SmoothNone + k, [this, preset, rebuild] {
            // Smoothing is applied to the record set itself before the rebuild.
            if (pack)
                pack->recordSet->SetSmoothing(preset);
            rebuild();
        });
        OnUpdateCommand(command::SmoothNone + k, [this, preset](platform::CommandUi& ui) {
            ui.Enable();
            // Checked only on exact equality with the preset.
            ui.SetCheck(RecordSet() && RecordSet()->GetSmoothing() == preset);
        });
    }
    // Pitch modes 0..2 follow consecutive ids from PitchHorizontal; mode 2, accelerometer, is
    // enabled only when "Acel.Len" exists.
    for (int mode = 0; mode < 3; ++mode) {
        OnCommand(command::PitchHorizontal + mode, [this, mode, rebuild] {
            pitchMode = mode;
            rebuild();
        });
        OnUpdateCommand(command::PitchHorizontal + mode, [this, mode](platform::CommandUi& ui) {
            ui.Enable(mode != 2 || VariableIndex("Acel.Len") != -1);
            ui.SetCheck(pitchMode == mode);
        });
    }
    // Gyroscope pitch does nothing and stays disabled and unchecked.
    OnCommand(command::PitchGyroscope, [] {});
    OnUpdateCommand(command::PitchGyroscope, [](platform::CommandUi& ui) {
        ui.Enable(false);
        ui.SetCheck(false);
    });
    struct AltitudeItem {
        int id;
        const char* variable;
    };
    static constexpr AltitudeItem altitudes[] = {{command::AltitudeGps, "GAlti"}, {command::AltitudePneumatic, "Alti"}};
    for (const AltitudeItem& item : altitudes) {
        const char* name = item.variable;
        OnCommand(item.id, [this, name, rebuild] {
            altitudeVariable = VariableIndex(name);
            rebuild();
        });
        OnUpdateCommand(item.id, [this, name](platform::CommandUi& ui) {
            const int index = VariableIndex(name);
            ui.Enable(index != -1);
            ui.SetCheck(index != -1 && index == altitudeVariable);
        });
    }
    OnCommand(command::AltitudeNone, [this, rebuild] {
        altitudeVariable = -1;
        rebuild();
    });
    OnUpdateCommand(command::AltitudeNone, [this](platform::CommandUi& ui) {
        ui.Enable();
        ui.SetCheck(altitudeVariable == -1);
    });
    OnCommand(command::LookAtAeroplane, [this] {
        lookAtAeroplane = !lookAtAeroplane;
        Invalidate();
    });
    OnUpdateCommand(command::LookAtAeroplane, [this](platform::CommandUi& ui) {
        // Enabled only when the record set has filtered records.
        ui.Enable(RecordSet() && !RecordSet()->Filtered().empty());
        ui.SetCheck(lookAtAeroplane);
    });
    OnCommand(command::LoadTerrain, [this] { OnLoadTerrain(); });
    OnUpdateCommand(command::LoadTerrain, [](platform::CommandUi& ui) { ui.Enable(); });
}

void View3D::OnLoadTerrain()
{
    platform::UiServices& ui = platform::uiServices();
    const auto chosen = ui.openFileName({"", "TIFF files (*.tif);;All files (*)", "tif", "*.tif"});
    if (!chosen)
        return;
    const std::wstring colorPath = StringToWString(*chosen);
    std::shared_ptr<gdal::DataSet> color;
    std::shared_ptr<gdal::DataSet> elevation;
    try {
        color = gdal::DataSet::Open(colorPath);
        const int interpretation = color->GetInterpretation();
        // Only interpretations from RgbColor to GreyColor count as a colour map.
        if (interpretation < gdal::RgbColor || interpretation > gdal::GreyColor) {
            ui.messageBox("The file is not color or grayscale GIS file.", "QBR-GS", platform::BoxButtons::Ok,
                          platform::BoxIcon::Warning);
            return;
        }
        elevation = FindMatchingHeightmap(*color);
        // Asks again until a picked file matches or the user cancels; each refusal is shown with
        // its reason.
        while (!elevation) {
            if (ui.messageBox("Cannot found corresponding heightmap GIS file, press OK to find matching file or "
                              "CANCEL to cancel",
                              "QBR-GS", platform::BoxButtons::OkCancel,
                              platform::BoxIcon::Question) != platform::BoxAnswer::Ok)
                return;
            const auto picked = ui.openFileName({"", "All files (*)", "", "*.*"});
            if (!picked)
                return;
            std::string refusal;
            elevation = IsMatchingHeightmap(*color, StringToWString(*picked), &refusal);
            if (!elevation)
                ui.messageBox("File " + *picked + " cannot be used as the height map:\n" + refusal, "QBR-GS",
                              platform::BoxButtons::Ok, platform::BoxIcon::Warning);
        }
    } catch (const std::exception& e) {
        // Failures opening the colour map or while searching are reported here and end the load.
        ui.messageBox("File " + *chosen + " is an unrecognized GIS file, additional error info:\n" + e.what(),
                      "QBR-GS", platform::BoxButtons::Ok, platform::BoxIcon::Error);
        return;
    }
    try {
        // SetRasters takes the shared frame, so a terrain load may set the origin the path also
        // uses.
        terrain.SetRasters(color, elevation, geoReference);
    } catch (const std::exception& e) {
        // The terrain shown before stays; the user learns why the new one did not come.
        ui.messageBox("The terrain from " + *chosen + " could not be built:\n" + e.what(), "QBR-GS",
                      platform::BoxButtons::Ok, platform::BoxIcon::Error);
    }
}

std::shared_ptr<gdal::DataSet> View3D::FindMatchingHeightmap(const gdal::DataSet& color)
{
    // Most files beside a map are no rasters; GDAL's complaints about them are no news.
    const gdal::QuietErrors quiet;
    const std::filesystem::path own(WStringToString(color.GetPath()));
    const std::string extension = LowerExtension(own);
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    // With an error code, an unreadable directory gives no entries instead of an exception; a bare
    // file name searches the current directory.
    for (const auto& entry : std::filesystem::directory_iterator(own.parent_path().empty() ? "." : own.parent_path(),
                                                                 error))
        if (entry.path() != own)
            entries.push_back(entry.path());
    // Files with the colour map's extension are tried first, then every file; the first match in
    // directory order is returned.
    for (bool sameExtension : {true, false})
        for (const auto& candidate : entries) {
            if (sameExtension && LowerExtension(candidate) != extension)
                continue;
            if (auto found = IsMatchingHeightmap(color, StringToWString(candidate.string())))
                return found;
        }
    return {};
}

std::shared_ptr<gdal::DataSet> View3D::IsMatchingHeightmap(const gdal::DataSet& color, const std::wstring& path,
                                                           std::string* refusal)
{
    auto refuse = [refusal](std::string why) {
        if (refusal)
            *refusal = std::move(why);
        return std::shared_ptr<gdal::DataSet>();
    };
    // The colour map itself is refused before anything is opened.
    if (path == color.GetPath())
        return refuse("It is the colour map itself.");
    const Box own = GeographicBox(color);
    try {
        auto candidate = gdal::DataSet::Open(path);
        if (candidate->GetInterpretation() != gdal::HeightMap)
            return refuse("It is no height map: a height map has one band of elevations.");
        const Box box = GeographicBox(*candidate);
        // Inclusive overlap test of the two boxes, so touching edges count: longitudes 10..11 and
        // 11..12 with equal latitudes match at 11.
        if (box.maxLon >= own.minLon && own.maxLon >= box.minLon && box.maxLat >= own.minLat &&
            own.maxLat >= box.minLat)
            return candidate;
        return refuse("It does not cover any part of the colour map.");
    } catch (const std::exception& e) {
        // Open errors become the refusal text instead of propagating.
        return refuse(e.what());
    }
}

} // namespace view3d
