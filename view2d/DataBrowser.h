#pragma once

#include "view2d/CBaseDialog.h"
#include "view2d/DrawTreeNode.h"
#include "view2d/LayoutTree.h"

#include <boost/signals2/connection.hpp>

#include <map>
#include <string>

class CClrButton;
class EventsLog;
class QTreeWidget;
class QTreeWidgetItem;

namespace logger {
class RecordSet;
}
namespace platform {
class Clock;
}

namespace view2d {

class VariablePanel;
class XYPanel;
class SpectrumPanel;

// "Data browser": the variables of a record set beside the layout tree of a 2D view, the
// settings of the selected leaf below it, and the layout file buttons. After the dialog
// ends (OK or Cancel), `layout` holds the edited layout; the view takes it only after OK.
class CDataBrowser : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int idVariableList = 1168;
    static constexpr int idLayoutTree = 1169;
    static constexpr int idData = 1170;
    static constexpr int idDescription = 1171;
    static constexpr int idThickness = 1172;
    static constexpr int idColor = 1175;
    static constexpr int idSaveLayout = 1180;
    static constexpr int idLoadLayout = 1181;
    static constexpr int idAxisLeft = 1182;
    static constexpr int idAxisRight = 1183;

    enum ShownPanel { PanelNone = 0, PanelVariable = 1, PanelXY = 2, PanelSpectrum = 3 };

    CDataBrowser(logger::RecordSet& recordSet, const Layout& layout, double visibleBegin, double visibleEnd,
                 EventsLog& eventsLog, QWidget* parent = nullptr,
                 const platform::Clock* clock = nullptr);
    ~CDataBrowser() override;

    Layout layout;

    LayoutTree& Tree() { return *layoutTree; }
    QTreeWidget& VariableList() { return *variableList; }
    VariablePanel& TimePlotPanel() { return *variablePanel; }
    XYPanel& XYPlotPanel() { return *xyPanel; }
    SpectrumPanel& SpectrumPlotPanel() { return *spectrumPanel; }
    CClrButton& ColorButton() { return *colorButton; }
    int Shown() const { return shownPanel; }
    int SelectedKey() const { return selectedKey; }

    void SaveLayout();
    void LoadLayout();
    // The variable indexes of the selected rows of the variable list, in list order.
    std::vector<int> SelectedVariables() const;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillVariableList();
    void FillLayoutTree();
    void ShowSelection();
    void ShowNoPanel();
    void ShowPanel(int panel);
    void ApplyPanel();
    void OnColor();
    void OnThickness();
    void OnAxis(int side);
    void OnRecordSetChanged();
    void ReportFailure(const std::string& what, const std::string& details);
    std::string VariableName(int index) const;
    std::string VariableDescription(int index) const;
    double NowSeconds() const;

    logger::RecordSet& recordSet;
    Range<double> visibleRange;
    EventsLog& eventsLog;
    const platform::Clock& clock;
    QTreeWidget* variableList = nullptr;
    LayoutTree* layoutTree = nullptr;
    CClrButton* colorButton = nullptr;
    VariablePanel* variablePanel = nullptr;
    XYPanel* xyPanel = nullptr;
    SpectrumPanel* spectrumPanel = nullptr;
    int selectedKey = 0;
    LayoutTreeModel::Item* selectedItem = nullptr;
    int shownPanel = PanelNone;
    boost::signals2::scoped_connection recordSetConnection;
    double lastRefreshTime = 0.0;
    std::map<std::wstring, QTreeWidgetItem*> groupIds;
    std::map<int, QTreeWidgetItem*> listItems;
    QPoint listPressPos;
    bool listPressed = false;
};

}  // namespace view2d
