#pragma once

#include "view2d/CBaseDialog.h"
#include "view2d/DrawDesc.h"

#include <optional>

namespace logger {
class RecordSet;
}

namespace view2d {

// The settings panels of the data browser. Each shows one description (SetData), checks
// and returns the user's values (GetData, false with a balloon tip on the first invalid
// edit, the description untouched) and emits panelChanged when the user changes a control.
class CPlotPanel : public CBaseDialog {
    Q_OBJECT
public:
    CPlotPanel(const logger::RecordSet& recordSet, QWidget* parent);

    virtual void SetData(const DrawDesc& desc) = 0;
    virtual bool GetData(DrawDesc& desc) = 0;
    const DrawDesc& Copy() const { return copy; }

protected:
    // notify false: the combo has a handler of its own that rewrites other controls first.
    QComboBox* AddCombo(int id, const char* label, int x, int y, int width, bool notify = true);
    QWidget* AddEdit(int id, int x, int y, int width, bool enabled = false);
    // Tells the data browser, unless the panel is writing its own controls.
    void Changed();

    // The balloon texts of ReadBeginEnd: begin not a number, end not a number, end not
    // above begin.
    struct BeginEndTexts {
        const char* beginNotNumber;
        const char* endNotNumber;
        const char* endNotAbove;
    };
    // The begin and end edits as a range with begin below end; nothing, after a balloon on
    // the edit at fault, otherwise.
    std::optional<Range<double>> ReadBeginEnd(int beginId, int endId, const BeginEndTexts& texts);

    const logger::RecordSet& recordSet;
    DrawDesc copy;
    bool updating = false;
};

// Time plots (modes 0 to 3), dialog 340.
class VariablePanel : public CPlotPanel {
    Q_OBJECT
public:
    static constexpr int idDrawStyle = 1173;
    static constexpr int idDisplayRange = 1167;
    static constexpr int idBegin = 1223;
    static constexpr int idEnd = 1228;

    VariablePanel(const logger::RecordSet& recordSet, QWidget* parent);
    void SetData(const DrawDesc& desc) override;
    bool GetData(DrawDesc& desc) override;

private:
    void WriteStatistics();
};

// X-Y plots (modes 4 and 5), dialog 341.
class XYPanel : public CPlotPanel {
    Q_OBJECT
public:
    static constexpr int idDrawStyle = 1174;
    static constexpr int idRange = 1166;
    static constexpr int idBegin = 1223;
    static constexpr int idEnd = 1229;
    static constexpr int idSampling = 1179;
    static constexpr int idSamplingStep = 1213;
    static constexpr int idRatioMode = 1341;
    static constexpr int idRatio = 1342;
    static constexpr double minRatio = 0.0001;
    static constexpr double maxRatio = 10000.0;

    XYPanel(const logger::RecordSet& recordSet, QWidget* parent);
    void SetData(const DrawDesc& desc) override;
    bool GetData(DrawDesc& desc) override;
};

}  // namespace view2d
