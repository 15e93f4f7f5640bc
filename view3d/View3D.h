#pragma once

#include "document/ActivableView.h"
#include "platform/framework/View.h"
#include "view3d/Aeroplane.h"
#include "view3d/Camera.h"
#include "view3d/ColorScale.h"
#include "view3d/Dispatcher.h"
#include "view3d/DisplayComponent.h"
#include "view3d/GeoReference.h"
#include "view3d/GroundGrid.h"
#include "view3d/Path3D.h"
#include "view3d/RangeSlider.h"
#include "view3d/Slider.h"
#include "view3d/Terrain.h"

#include <boost/shared_ptr.hpp>

#include <QImage>

#include <memory>
#include <string>

class DocumentPack;

namespace gdal {
class DataSet;
}

namespace platform::render {
class GlCanvas;
class GlDevice;
}

namespace view3d {

// Commands of the view's context menu (318).
namespace command {
inline constexpr int ColorGpsSpeed = 32802;
inline constexpr int ColorSpeed = 32803;
inline constexpr int ColorGpsAltitude = 32804;
inline constexpr int ColorAltitude = 32805;
inline constexpr int ColorVario = 32807;
inline constexpr int ColorGFactor = 32808;
inline constexpr int ColorGpsCourse = 32809;
inline constexpr int SmoothNone = 32810;
inline constexpr int SmoothWeak = 32811;
inline constexpr int SmoothMedium = 32812;
inline constexpr int SmoothStrong = 32813;
inline constexpr int PitchHorizontal = 32819;
inline constexpr int PitchVertical = 32820;
inline constexpr int PitchAccelerometer = 32821;
inline constexpr int PitchGyroscope = 32822;
inline constexpr int AltitudeGps = 32825;
inline constexpr int AltitudePneumatic = 32829;
inline constexpr int AltitudeNone = 32831;
inline constexpr int LookAtAeroplane = 32840;
inline constexpr int LoadTerrain = 32901;
} // namespace command

// The 3D window of a document's flight: the ribbon, the aircraft at the slider's place,
// the colour legend, two sliders and, once loaded, the terrain, over a white background
// with a red marker at the camera's target. It is the root of its scene tree and the
// Dispatcher of it. Paints only when invalidated. User-interface thread only.
class View3D : public platform::View, public Dispatcher, public DisplayComponent, public view::ActivableView {
    Q_OBJECT
public:
    explicit View3D(QWidget* parent = nullptr);
    ~View3D() override;

    void OnInitialUpdate() override;
    void OnUpdate(platform::View* sender, long hint) override;
    void OnActivateView(bool activate, platform::View* activated, platform::View* deactivated) override;

    // Dispatcher
    void Invalidate() override;
    void SetCapture() override;
    void ReleaseCapture() override;

    // Root component
    bool LButtonDown(unsigned flags, int x, int y) override;
    bool LButtonUp(unsigned flags, int x, int y) override;
    bool RButtonDown(unsigned flags, int x, int y) override;
    bool RButtonUp(unsigned flags, int x, int y) override;
    bool MouseMove(unsigned flags, int x, int y) override;
    bool MouseWheel(unsigned flags, short delta, int x, int y) override;
    bool CancelMode() override;
    void Render3D() override;

    void RebuildScene();
    void LayoutComponents(int width, int height);
    void SelectDefaultVariables();
    // The paint pass; the GL canvas calls it with its context current.
    void Paint();

    void OnLoadTerrain();
    std::shared_ptr<gdal::DataSet> FindMatchingHeightmap(const gdal::DataSet& color);
    // The candidate when it is a height map overlapping the colour map; otherwise empty,
    // with the reason in `refusal` when one is asked for.
    std::shared_ptr<gdal::DataSet> IsMatchingHeightmap(const gdal::DataSet& color, const std::wstring& path,
                                                       std::string* refusal = nullptr);

    const logger::RecordSet* RecordSet() const;
    const Camera& GetCamera() const { return camera; }
    Camera& GetCamera() { return camera; }
    bool Capturing() const { return capturing; }
    bool DeviceReady() const;
    // The picture as last painted (screenshots, pixel probes); null without OpenGL.
    QImage GrabFrame();
    bool repaintRequested = false;   // set by Invalidate, for tests without a display

    GroundGrid grid;
    Path3D path;
    ColorScale colorScale;
    Slider slider;
    RangeSlider rangeSlider;
    Aeroplane aeroplane;
    Terrain terrain;

    std::shared_ptr<GeoReference> geoReference = std::make_shared<GeoReference>();
    bool lookAtAeroplane = false;
    int altitudeVariable = -1;
    int colorVariable = -1;
    double lowerFraction = 0.05;
    double upperFraction = 0.95;
    int pitchMode = 0;
    static constexpr double smoothingPresets[4] = {0.0, 0.2, 0.5, 0.8};

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void RegisterCommands();
    void SetupCamera();
    void SetupOverlayProjection();
    const Vector3* AircraftIfLooking() const;
    int VariableIndex(const char* name) const;
    void ShowContextMenu();

    std::shared_ptr<platform::render::GlDevice> glDevice;
    platform::render::GlCanvas* canvas = nullptr;
    boost::shared_ptr<DocumentPack> pack;
    std::shared_ptr<platform::render::VertexBuffer> marker;
    platform::render::Material markerMaterial;
    Camera camera;
    bool capturing = false;
    bool initialised = false;
};

} // namespace view3d
