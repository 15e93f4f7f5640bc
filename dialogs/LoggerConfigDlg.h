#pragma once

#include "dialogs/LoggerSelection.h"
#include "link/LoggerConfig.h"
#include "platform/framework/Dialog.h"

#include <string>
#include <vector>

class ModemData;
class QTreeWidget;
class QTreeWidgetItem;

// "Logger configuration": the autopilot logger's variables as check boxes in a tree grouped
// by catalogue path, the logging frequency (1..100 Hz) and the model name; the chosen names
// can be saved to and loaded from a text file. The dialog talks to no autopilot: Run reads
// the configuration before and writes it after.
class CLoggerConfigDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 352;
    static constexpr int Tree = 1356;
    static constexpr int ExpandAll = 1357;
    static constexpr int CollapseAll = 1358;
    static constexpr int ExpandSelected = 1359;
    static constexpr int SelectAll = 1360;
    static constexpr int DeselectAll = 1361;
    static constexpr int Counter = 1362;
    static constexpr int FrequencySlider = 1363;
    static constexpr int ModelNameEdit = 1364;
    static constexpr int FrequencyLabel = 1365;
    static constexpr int SaveButton = 1342;
    static constexpr int LoadButton = 1324;
    static constexpr int ModelNameLength = 12;

    enum class ItemOperation { Expand = 0, Collapse = 1, ExpandChecked = 2 };

    explicit CLoggerConfigDlg(QWidget* parent = nullptr);

    void SetLoggerConfig(const LoggerConfig& config);
    // The configuration as the check marks and the slider left it (rebuilt when the dialog
    // closes, on OK and Cancel alike).
    LoggerConfig GetLoggerConfig() const { return config; }
    void SetModelName(const std::string& name);
    // At most 12 bytes of UTF-8, cut before a character that would not fit whole.
    std::string GetModelName() const;
    bool ModelNameEdited() const { return modelNameEdited; }

    // The "Logger..." command: reads the model name and the configuration (command 65, 57),
    // shows the dialog when the configuration was read, and on OK writes the configuration
    // (58) and the name (66) - the name only when it was read or edited, so a failed read
    // cannot erase it. A failed write is reported. Returns the dialog's result, or
    // IdCancel when it was not shown.
    static int Run(ModemData& modem, QWidget* parent);

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void BuildTree();
    void ShowChecks();
    void OnItemChanged(QTreeWidgetItem* item);
    void ApplyItemOperation(ItemOperation operation);
    void UpdateCounter();
    void UpdateFrequency(int hz);
    void OnSave();
    void OnLoad();

    LoggerSelection selection;
    LoggerConfig config;
    QString modelName;
    bool modelNameEdited = false;
    QTreeWidget* tree = nullptr;
    std::vector<QTreeWidgetItem*> items;   // by selection node
    bool suppress = false;
};
