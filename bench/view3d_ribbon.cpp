// The flight-path ribbon of the 3D view over 1,000,000 GPS records: how long a build takes
// (every menu command and window resize rebuilds it), and the time of one frame that draws
// the whole ribbon with OpenGL (Mesa llvmpipe under Xvfb: run with xvfb-run -a).

#include "core/RecordSet.h"
#include "platform/render/GlDevice.h"
#include "view3d/GeoReference.h"
#include "view3d/Path3D.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr std::size_t recordCount = 1'000'000;

// A climbing spiral at 20 m/s sampled at 10 Hz (2 m apart), so no record is dropped as too close.
const logger::RecordSet& Flight()
{
    // Allocated on the first call and never freed, so both benchmarks share one set for the whole
    // run.
    static logger::RecordSet* set = [] {
        auto* s = new logger::RecordSet;
        const int time = s->AddVariable("Local time", false);
        const int lat = s->AddVariable("GLong", false);
        const int lon = s->AddVariable("GLati", false);
        const int alti = s->AddVariable("Alti", false);
        const int speed = s->AddVariable("GSped", false);
        for (std::size_t i = 0; i < recordCount; ++i) {
            // Time steps by 0.1 s (10 Hz). The angle advances 1/15 rad per second, so at radius
            // 300 the ground speed is 300 / 15 = 20 m/s. Over 1,000,000 records (100,000 s) the
            // radius grows to 1300 and the altitude to 200.
            const double t = i * 0.1;
            const double angle = t / 15.0;
            const double radius = 300 + 0.01 * t;
            logger::Record r;
            logger::SetRecordValue(r.values, time, t);
            logger::SetRecordValue(r.values, lat, 50.0 + radius * std::sin(angle) / 111200.0);
            logger::SetRecordValue(r.values, lon, 20.0 + radius * std::cos(angle) / 71500.0);
            logger::SetRecordValue(r.values, alti, 100.0 + 0.001 * t);
            logger::SetRecordValue(r.values, speed, 60.0 + 10.0 * std::sin(t / 30));
            s->AddRecord(std::move(r));
        }
        return s;
    }();
    return *set;
}

void BM_RibbonBuild(benchmark::State& state)
{
    const logger::RecordSet& set = Flight();
    view3d::Path3D path;
    for (auto _ : state) {
        // Each iteration attaches again with a fresh GeoReference, which rebuilds the whole
        // ribbon. The timed work is the full build.
        path.Attach(&set, std::make_shared<view3d::GeoReference>(), set.GetVariableIndex("GSped"), 0,
                    set.GetVariableIndex("Alti"), 0.05, 0.95);
        benchmark::DoNotOptimize(path.VertexCount());
    }
    // Point count of the last build, taken after the loop.
    state.counters["points"] = double(path.Points().size());
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(recordCount));
}
BENCHMARK(BM_RibbonBuild)->Unit(benchmark::kMillisecond);

void BM_RibbonFrame(benchmark::State& state)
{
    // The surface must be created with the same format before the context can be made current on
    // it.
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    // Without a usable context the benchmark is skipped instead of drawing nothing.
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no OpenGL 3.3 context (run under xvfb-run)");
        return;
    }
    // Frames go into a bound 800×600 framebuffer with a depth attachment. The viewport set each
    // frame matches that size.
    QOpenGLFramebufferObject target(800, 600, QOpenGLFramebufferObject::Depth);
    target.bind();
    const logger::RecordSet& set = Flight();
    auto device = std::make_shared<platform::render::GlDevice>();
    view3d::Path3D path;
    path.SetDevice(device);
    path.Attach(&set, std::make_shared<view3d::GeoReference>(), set.GetVariableIndex("GSped"), 0,
                set.GetVariableIndex("Alti"), 0.05, 0.95);
    using platform::render::Matrix;
    device->SetView(Matrix::LookAtLH({0, 2000, -3000}, {0, 0, 0}, {0, 1, 0}));
    // A field of view of 1.047 rad with near 1 and far 1e6 keeps the whole spiral inside the view
    // volume.
    device->SetProjection(Matrix::PerspectiveFovLH(1.047f, 800.0f / 600.0f, 1.0f, 1e6f));
    for (auto _ : state) {
        device->BeginFrame(context);
        context.functions()->glViewport(0, 0, 800, 600);
        device->Clear(0xFFFFFFFF);
        path.Render3D();
        device->EndFrame();
        // glFinish blocks until the frame has been rendered, so each iteration times the drawing
        // itself and not only the submission of commands.
        context.functions()->glFinish();
    }
    state.counters["vertices"] = double(path.VertexCount());
    // Teardown runs while the context is still current: the device is told the context is lost,
    // the framebuffer is unbound, and only then is the context released.
    device->ContextLost();
    target.release();
    context.doneCurrent();
}
BENCHMARK(BM_RibbonFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    // The xcb platform is chosen only when a display exists and no platform was set; otherwise Qt
    // picks its default.
    if (std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
