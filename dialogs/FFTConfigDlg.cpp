/*
 * Shows and edits the FFT cache limits kept in the settings tree, with the cache's current use
 * shown read-only. The caller passes that use through SetCacheUsage before the dialog opens.
 * OnInitDialog loads the limits, and the data exchange moves them between edits and members with
 * range checks. OnOK stores them only when the check passes.
 */
#include "dialogs/FFTConfigDlg.h"

#include "dialogs/DialogSupport.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CFFTConfigDlg::CFFTConfigDlg(SettingsTree& settings, QWidget* parent)
    : Dialog(parent)
    , settings(settings)
{
    setWindowTitle("FFT Config");
    auto* form = new QFormLayout;
    form->addRow("Max cache memory [MB]", SetId(new QLineEdit(this), MaxMemoryEdit));
    form->addRow("Max cache entries", SetId(new QLineEdit(this), MaxEntriesEdit));
    auto* actualMemory = SetId(new QLineEdit(this), ActualMemoryEdit);
    auto* actualEntries = SetId(new QLineEdit(this), ActualEntriesEdit);
    actualMemory->setReadOnly(true);
    actualEntries->setReadOnly(true);
    form->addRow("Actual memory [MB]", actualMemory);
    form->addRow("Actual entries count", actualEntries);
    auto* buttons = CloseButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CFFTConfigDlg::SetCacheUsage(std::uint64_t bytes, std::uint64_t entries)
{
    usedBytes = bytes;
    usedEntries = entries;
}

bool CFFTConfigDlg::OnInitDialog()
{
    // Defaults of 64 MB and 128 entries apply when the settings hold none.
    maxMemory = static_cast<int>(GetSettingUInt("FFT/Cache/MaxMemUsageMB", settings, 64));
    maxEntries = static_cast<int>(GetSettingUInt("FFT/Cache/MaxEntriesCount", settings, 128));
    Dialog::OnInitDialog();
    // Rounded up to whole megabytes: 0 bytes shows 0, 1 and 1048576 show 1, and 1048577 shows 2.
    SetDlgItemText(ActualMemoryEdit, QString::number((usedBytes + 1048575u) / 1048576u));
    SetDlgItemText(ActualEntriesEdit, QString::number(usedEntries));
    return true;
}

void CFFTConfigDlg::DoDataExchange(platform::DataExchange& dx)
{
    platform::DDX_Text(dx, MaxMemoryEdit, maxMemory);
    DDV_MinMaxInt(dx, MaxMemoryEdit, maxMemory, 1, MaxMemoryMB);
    platform::DDX_Text(dx, MaxEntriesEdit, maxEntries);
    DDV_MinMaxInt(dx, MaxEntriesEdit, maxEntries, 1, MaxEntries);
}

void CFFTConfigDlg::OnOK()
{
    // A failed range check keeps the dialog open with the focus on the offending edit.
    if (!UpdateData(true))
        return;
    // Both values are at least 1 after the check, so the casts never wrap. Only the tree changes
    // here; this method does not save it to the registry.
    PutSettingUInt("FFT/Cache/MaxMemUsageMB", settings, static_cast<unsigned>(maxMemory));
    PutSettingUInt("FFT/Cache/MaxEntriesCount", settings, static_cast<unsigned>(maxEntries));
    EndDialog(IdOk);
}
