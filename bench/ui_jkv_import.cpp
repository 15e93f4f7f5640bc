// File > Import of a JKV log of 10^6 samples as the user runs it: the command reads the file,
// the selector opens with its tree, the root is ticked, and the new document's 2D view paints
// for the first time. Against it, what no import can avoid: reading the file, and reading it
// with the record set of all its samples built. The whole import should take at most 1.5 times
// the reading.

#include "app/QBRGSApp.h"
#include "document/Resource.h"
#include "core/StringConv.h"
#include "importer/JKVImportSelector.h"
#include "importer/JKVReader.h"
#include "importer/JKVRecordSet.h"
#include "importer/JKVViews.h"
#include "platform/framework/Command.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr int samples = 1000000;

// Ten sessions of 10^5 samples at 5 Hz, a view of 500 samples every 1,000: the selector's
// tree has 1,111 items.
std::string LongLog()
{
    std::string text = "Nr\tTime\tVin\tAlti\tTemp1\tVario\tPress\tTemp2\tAltiV\tSer1\tSer2\r\n; units [m]\r\n";
    for (int i = 0; i < samples; ++i) {
        if (i % 100000 == 0)
            text += "#session id=0001 flags=00DF period=200 nr=" + std::to_string(i / 100000) + "\r\n";
        if (i % 1000 == 0)
            text += "#view start=" + std::to_string(i) + " count=500 parent=" + std::to_string(1 + i / 100000) + "\r\n";
        const int t = i * 20;
        const int hh = t / 360000, mm = t / 6000 % 60, ss = t / 100 % 60, cc = t % 100;
        text += std::to_string(hh) + ":" + std::to_string(mm) + ":" + std::to_string(ss) + "." + std::to_string(cc) +
                "\t12,5\t" + std::to_string(100 + i % 300) + "\t21.5\t1.25\t1013.2\t20.5\t3.3\t1500\t1600\r\n";
    }
    return text;
}

// The file dialog picks the log; every message box (the OpenGL notice of a machine without
// it) is answered OK.
class ChooseLog : public platform::UiServices {
public:
    explicit ChooseLog(std::string path) : path_(std::move(path)) { platform::setUiServices(this); }
    ~ChooseLog() override { platform::setUiServices(nullptr); }

    platform::BoxAnswer messageBox(const std::string&, const std::string&, platform::BoxButtons,
                                   platform::BoxIcon) override
    {
        ++boxes;
        return platform::BoxAnswer::Ok;
    }
    std::optional<std::string> openFileName(const platform::FileDialogOptions&) override { return path_; }
    std::optional<std::string> saveFileName(const platform::FileDialogOptions&) override { return std::nullopt; }
    void beep(platform::BoxIcon) override {}

    int boxes = 0;

private:
    std::string path_;
};

// Notes the end of a widget's first paint: the paint event has been handled when the event
// loop comes back after delivering it.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    bool painted = false;
};

struct Scratch {
    Scratch()
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "serial");
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        setenv("QBRGS_SERIAL_DIR", (folder / "serial").c_str(), 1);
        std::ofstream(log, std::ios::binary) << LongLog();
    }
    ~Scratch() { std::filesystem::remove_all(folder); }

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qbrgs-bench-jkv";
    const std::filesystem::path log = folder / "flight.jkv";
};

Scratch& Files()
{
    static Scratch files;
    return files;
}

void Read(benchmark::State& state)
{
    const std::wstring path = StringToWString(Files().log.string());
    for (auto _ : state) {
        importer::JKVData data = importer::ReadJKVFile(path);
        state.PauseTiming();
        data = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(Read)->Unit(benchmark::kMillisecond)->Iterations(3);

void ReadAndRecordSet(benchmark::State& state)
{
    const std::wstring path = StringToWString(Files().log.string());
    for (auto _ : state) {
        importer::JKVData data = importer::ReadJKVFile(path);
        auto set = importer::CreateRecordSetFromView(data, *data.root);
        state.PauseTiming();
        set.reset();
        data = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(ReadAndRecordSet)->Unit(benchmark::kMillisecond)->Iterations(3);

void ImportToFirstPaint(benchmark::State& state)
{
    ChooseLog ui(Files().log.string());
    CQBRGSApp app;
    app.InitInstance({});
    ui.boxes = 0;
    platform::DocTemplate& documents = *app.Template2D();
    const std::size_t documentsBefore = documents.GetDocuments().size();

    for (auto _ : state) {
        // The selector opens modally inside the command: tick the root as the user would.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            auto* selector = qobject_cast<importer::CJKVImportSelector*>(QApplication::activeModalWidget());
            if (!selector)
                return;
            selector->Tree().topLevelItem(0)->setCheckState(0, Qt::Checked);
            selector->done(platform::Dialog::IdOk);
        });
        answer.start(0);
        PaintWatch watch;
        const auto start = std::chrono::steady_clock::now();
        platform::ExecuteCommand(app, commandid::ImportJkv);
        answer.stop();
        if (documents.GetDocuments().size() != documentsBefore + 1 || ui.boxes != 0) {
            state.SkipWithError("the import opened no document");
            break;
        }
        platform::Document* document = documents.GetDocuments().back();
        platform::View* view = document->GetViews().front();
        view->installEventFilter(&watch);
        while (!watch.painted)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        state.PauseTiming();
        view->removeEventFilter(&watch);
        document->OnCloseDocument();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * samples);
    app.ExitInstance();
}
BENCHMARK(ImportToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
