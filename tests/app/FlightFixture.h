#pragma once

#include "app/QBRGSApp.h"
#include "document/QBRGSDoc.h"
#include "tools/autopilot-sim/SimTelemetry.h"
#include "view2d/DrawTreeNode.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace apptest {

// A flight of the simulated aircraft decoded as the link decodes it, in a ".log" whose times
// are the time of day from 10:32:00: GPS at 5 Hz, IMU and attitude at 20 Hz, pneumatics at 10 Hz.
inline void WriteFlightLog(CQBRGSApp& app, const std::filesystem::path& path, double seconds)
{
    CQBRGSDoc document;
    std::vector<TelemetrySample> samples;
    int seq = 0;
    for (int tick = 0; tick < static_cast<int>(seconds * 100); tick += 5) {
        const double t = tick * 0.01;
        for (const auto& [type, every] : {std::pair{26, 5}, std::pair{13, 5}, std::pair{15, 10}, std::pair{11, 20}}) {
            if (tick % every != 0)
                continue;
            const sim::AutopilotSim::TelemetryFrame made = sim::SimTelemetry::Frame(type, t, 0);
            Protocol::Frame frame{seq++, made.type, 3792000 + tick, made.payload};
            samples.clear();
            app.modemData.DecodeFrame(frame, samples);
            document.AppendSamples(samples);
        }
    }
    document.pack()->recordSet->Save(path.wstring(), app.eventsLog);
}

inline view2d::DrawTreeNode FlightLeaf(const logger::RecordSet& set, const char* y, int mode, std::uint32_t color,
                                       int scale)
{
    view2d::DrawDesc desc;
    desc.varYName = y;
    desc.varYIndex = set.GetVariableIndex(y);
    desc.mode = mode;
    desc.color = color;
    desc.scale = scale;
    view2d::DrawTreeNode node;
    node.desc = desc;
    return node;
}

inline view2d::DrawTreeNode FlightNode(int type, std::vector<view2d::DrawTreeNode> children)
{
    view2d::DrawTreeNode node;
    node.type = type;
    node.childNodes.assign(children.begin(), children.end());
    return node;
}

// What a pilot lays out after a flight: altitude and speed over each other, roll as Min-Max
// with pitch on one scale, the GPS track and the spectrum of the vertical acceleration.
inline view2d::DrawTreeNode FlightLayout(const logger::RecordSet& set)
{
    view2d::DrawTreeNode track = FlightLeaf(set, "GLati", view2d::ModeSegments, 0x0000FFFF, view2d::ScaleLeft);
    track.desc->varXName = "GLong";
    track.desc->varXIndex = set.GetVariableIndex("GLong");
    track.desc->xySampling = view2d::SamplingXYDomain;
    track.desc->dataRange = view2d::DataRangeAll;
    track.desc->xyAxisRatio = 1.0;
    view2d::DrawTreeNode spectrum = FlightLeaf(set, "AcelZ", view2d::ModeSpectrum, 0x00FF80FF, view2d::ScaleLeft);
    spectrum.desc->dataRange = view2d::DataRangeAll;
    spectrum.desc->spectrumXScale = view2d::XScaleLog;
    return FlightNode(
        view2d::NodeDivide,
        {FlightNode(view2d::NodeJoin, {FlightLeaf(set, "Alti", view2d::ModeAverage, 0x0000FF00, view2d::ScaleLeft),
                                       FlightLeaf(set, "Speed", view2d::ModeAverage, 0x0000C0FF, view2d::ScaleRight)}),
         FlightNode(view2d::NodeJoinEqualScale,
                    {FlightLeaf(set, "APhi", view2d::ModeMinMax, 0x00FFC040, view2d::ScaleLeft),
                     FlightLeaf(set, "ATheta", view2d::ModeAverage, 0x004040FF, view2d::ScaleRight)}),
         track, spectrum});
}

} // namespace apptest
