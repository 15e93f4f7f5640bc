#pragma once

#include "view2d/PlotPanels.h"
#include "view2d/Range.h"

namespace view2d {

// Spectrum leaves (mode 6), dialog 342. Besides the spectrum fields it measures how evenly
// the leaf's variable is sampled in the chosen data and shows the frequency span the
// transform resolves.
class SpectrumPanel : public CPlotPanel {
    Q_OBJECT
public:
    static constexpr int idDrawStyle = 1173;
    static constexpr int idXScale = 1293;
    static constexpr int idLowDb = 1327;
    static constexpr int idHighDb = 1328;
    static constexpr int idData = 1294;
    static constexpr int idSizeMode = 1295;
    static constexpr int idSize = 1296;
    static constexpr int idFrequency = 1325;
    static constexpr double minDb = -100.0;
    static constexpr double maxDb = 10.0;

    struct Sampling {
        unsigned sampleCount = 0;
        double minInterval = 0.0;
        double meanInterval = 0.0;
        double stdInterval = 0.0;
        double maxInterval = 0.0;
    };

    SpectrumPanel(const logger::RecordSet& recordSet, QWidget* parent, double visibleBegin, double visibleEnd);
    void SetData(const DrawDesc& desc) override;
    bool GetData(DrawDesc& desc) override;
    // New records arrived while the panel is shown.
    void Refresh();

    const Sampling& SamplingStats() const { return sampling; }

private:
    void ComputeSampling(const DrawDesc& desc);
    void WriteFrequencyText(const DrawDesc& desc, bool rewriteSize);

    Range<double> visibleRange;
    Range<double> dataSpan;
    Sampling sampling;
    bool editingSize = false;
};

}  // namespace view2d
